// t4kvrserver: the communication server. Started by a client program
// (suspended, without arguments), it binds itself to the client through the
// server info block and runs until its last client stops it or its clients
// fall silent. The program takes no command line.
#include "r7zzserverg.h"

int main(int, char**) { return r7zzServerG_Run(); }
