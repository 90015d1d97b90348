#include <iostream>
#include <string>

#include "platform/foundation/RunLoop.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--version") {
      std::cout << "merchant-app 3.4.1\n";
      return 0;
    }
  }
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  std::cout << "merchant-app: started headless; no screens yet\n";
  foundation::RunLoop::main().drain();
  std::cout << "merchant-app: finished\n";
  return 0;
}
