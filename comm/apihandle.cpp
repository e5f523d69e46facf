#include "apihandle.h"

#include <mutex>
#include <unordered_map>

namespace apiint {

HandleObject::~HandleObject() = default;

namespace {
std::mutex g_lock;
// Leaked on purpose: handles may be closed by threads still running while
// static objects are destroyed at exit.
std::unordered_map<APIHandleT, std::shared_ptr<HandleObject>>& table() {
  static auto* t = new std::unordered_map<APIHandleT, std::shared_ptr<HandleObject>>();
  return *t;
}
// Handles count up in steps of 4 from 0x100; a value is never given twice.
APIHandleT g_next = 0x100;
}  // namespace

APIHandleT handleAdd(std::shared_ptr<HandleObject> obj) {
  if (!obj) return API_NULL_HANDLE;
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_next > 0x7FFFFFF0) return API_NULL_HANDLE;  // table exhausted
  APIHandleT h = g_next;
  g_next += 4;
  table().emplace(h, std::move(obj));
  return h;
}

std::shared_ptr<HandleObject> handleGet(APIHandleT h) {
  if (h == API_NULL_HANDLE || h == API_INVALID_HANDLE) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = table().find(h);
  return it == table().end() ? nullptr : it->second;
}

bool handleClose(APIHandleT h) {
  std::shared_ptr<HandleObject> obj;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = table().find(h);
    if (it == table().end()) return false;
    obj = std::move(it->second);
    table().erase(it);
  }
  return obj->close();
}

}  // namespace apiint
