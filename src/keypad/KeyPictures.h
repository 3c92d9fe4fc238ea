#pragma once
// The pictures of the keypad's keys, drawn in code, by their picture ids.

#include <QIcon>

namespace jetdesk {

// Picture ids of the keys.
enum KeyPicture : int {
  kPictureUp = 153,         // paper back / carriage up
  kPictureFeed = 154,       // feed
  kPictureDown = 155,       // down
  kPictureLeft = 157,       // left
  kPictureHome = 158,       // back to the origin
  kPictureRight = 159,      // right
  kPictureCentre = 160,     // confirm
  kPictureToggleOn = 161,   // the toggle key after an odd number of presses
  kPictureToggleOff = 162,  // the toggle key at start-up
};

// The picture `picture` (a KeyPicture); a null icon for an unknown id.
QIcon KeyIcon(int picture);

}  // namespace jetdesk
