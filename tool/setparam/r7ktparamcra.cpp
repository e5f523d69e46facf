/*
 * Crash detection page: an AE monitor page bound to channel 10 with its threshold data item and
 * write code. Its behaviour comes from r7ktParamAeMon.
 */
#include "r7ktparamcra.h"

#include "r7zztrace.h"

namespace {

constexpr std::uint8_t kCrashChannel = 10;
constexpr int kIdCrashThreshold = 80;
constexpr int kCodeCrashThreshold = 48;

}  // namespace

r7ktParamCra::r7ktParamCra(bool canEdit, bool notEndUser, bool initialPending, int setNo, int pageKind,
                           QWidget* parent)
    : r7ktParamAeMon(Channel{kCrashChannel, kIdCrashThreshold, kCodeCrashThreshold}, canEdit, notEndUser,
                     initialPending, setNo, pageKind, parent) {
  // Called last, after the base has been built with the crash channel.
  finishConstruction();
}

r7ktParamCra::~r7ktParamCra() { R7ZZ_TRACE_DTOR("setparam/r7ktparamcra.h", "~r7ktParamCra"); }
