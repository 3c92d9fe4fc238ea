// Jetdesk: the print queue's window.
#include "shell/JetdeskSession.h"

int main(int argc, char** argv) {
  return jetdesk::RunJetdesk(argc, argv);
}
