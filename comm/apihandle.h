#pragma once
// Internal to the operating-system layer: the process-wide table that turns
// the layer's 32-bit handles into objects. Not for use outside the _API*
// modules.
#include <memory>

#include "apitypes.h"

namespace apiint {

// An object a handle names. close() runs once, when its handle is closed;
// the object itself lives on while anybody else (a thread, a reaper) still
// holds it.
class HandleObject {
 public:
  virtual ~HandleObject();
  virtual bool close() { return true; }
};

// Adds an object; returns its new handle (never 0 or -1, never reused).
APIHandleT handleAdd(std::shared_ptr<HandleObject> obj);

// The object of a handle, null for an unknown one.
std::shared_ptr<HandleObject> handleGet(APIHandleT h);

template <class T>
std::shared_ptr<T> handleGetAs(APIHandleT h) {
  return std::dynamic_pointer_cast<T>(handleGet(h));
}

// Removes the handle and closes its object; false for an unknown handle or
// when the object's close failed.
bool handleClose(APIHandleT h);

}  // namespace apiint
