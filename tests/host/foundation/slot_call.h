// Calls an object's virtual operation by raw vtable slot, as the binary host does,
// so the tests check the slot order independently of the interface header.
#pragma once

template <typename R, typename... Args>
R CallSlot(void* object, int slot, Args... args) {
  void** vtable = *static_cast<void***>(object);
  return reinterpret_cast<R (*)(void*, Args...)>(vtable[slot])(object, args...);
}
