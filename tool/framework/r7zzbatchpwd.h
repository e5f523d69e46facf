#pragma once
// Passwords of the command line's batch mode and production login
// ("-pwd=VALUE"), kept out of sight of other users.
//
// Every user of the machine can read a process's command line (ps,
// /proc/<pid>/cmdline). So the program takes each password out of its
// argument memory as it starts, before anything else runs, and keeps it
// only in its own memory; and "-pwd=-" reads the password from standard
// input instead (one line), which never shows up anywhere.
#include <QString>
#include <QStringList>

// Copies every argument that holds "-pwd=" and overwrites the password
// after it with zero bytes in argv itself (a "-" is left: it hides
// nothing). Call it first thing in main, with main's own argc and argv.
void r7zzBatchPasswordsTake(int argc, char** argv);

// The program's arguments (QCoreApplication::arguments()) with the
// arguments taken by r7zzBatchPasswordsTake as they were given.
QStringList r7zzBatchArguments();

// The password meant by the text after "-pwd=": "-" is the first line of
// standard input (without its line end; read once, the same text again
// afterwards), any other text is the password itself.
QString r7zzBatchPasswordOf(const QString& value);
