#pragma once
// What the "打印记录" dialog says after "重新打印", for each way reprinting can end.

#include <string>

#include "queue/Reprint.h"

namespace jetdesk {

// One line for the user about `result` of reprinting the job that printed `filePath`.
std::string ReprintMessage(const ReprintResult& result, const std::string& filePath);

}  // namespace jetdesk
