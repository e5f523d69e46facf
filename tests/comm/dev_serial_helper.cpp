// Second process of the serial-device tests: holds a serial device object
// of its own. One command per line on standard input, one answer line each:
//   ctor <port index> <exclusive 0|1>   -> "ctor <0|1>"
//   open                                -> "open <result>"
//   close                               -> "closed"
//   dtor                                -> "gone"
// End of input destroys what is left and ends the process.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "serialdev.h"

int main() {
  std::unique_ptr<_SerialDevT> dev;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "ctor") {
      unsigned idx = 0;
      int excl = 0;
      in >> idx >> excl;
      bool ok = false;
      dev = std::make_unique<_SerialDevT>(idx, excl != 0, &ok, 4);
      std::cout << "ctor " << (ok ? 1 : 0) << std::endl;
    } else if (cmd == "open" && dev) {
      dev->CommDevCmdPrgTimeOut(1, 390, 0, 0);
      std::cout << "open " << dev->CommDevOpen() << std::endl;
    } else if (cmd == "close" && dev) {
      dev->CommDevClose();
      std::cout << "closed" << std::endl;
    } else if (cmd == "dtor") {
      dev.reset();
      std::cout << "gone" << std::endl;
    } else {
      std::cout << "?" << std::endl;
    }
  }
  return 0;
}
