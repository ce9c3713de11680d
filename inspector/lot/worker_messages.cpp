// A worker's task and result frames in the one message encoding.
#include "inspector/lot/worker_messages.h"

#include "inspector/process/message.h"

namespace inspector::batch_detail {

// The index is widened to uint64_t because ReceiveTask reads that type back; Put and Get have to
// agree in type and order.
bool SendTask(int fd, size_t index, const std::string& task) {
  MessageWriter m;
  m.Put(static_cast<uint64_t>(index)).PutText(task);
  return SendFrame(fd, m.bytes());
}

bool ReceiveTask(int fd, uint64_t& index, std::string& task) {
  std::string message;
  if (!ReceiveFrame(fd, message)) {
    return false;
  }
  // AtEnd refuses a message with bytes left over. After a false return, index and task may already
  // be overwritten.
  MessageReader m(message);
  return m.Get(index) && m.GetText(task) && m.AtEnd();
}

bool SendResult(int fd, const Frame& frame) {
  MessageWriter m;
  // ReceiveResult reads these fields in this same order, so a field added here has to be added
  // there at the same place.
  m.Put(frame.index).Put(frame.started).Put(frame.end.waitStatus).Put(frame.end.timedOut).Put(frame.done);
  m.Put(frame.outOfResources);
  m.PutText(frame.payload).PutText(frame.out).PutText(frame.err).PutText(frame.problem);
  return SendFrame(fd, m.bytes());
}

bool ReceiveResult(int fd, int stopFd, Frame& frame) {
  std::string message;
  if (!ReceiveFrame(fd, message, stopFd)) {
    return false;
  }
  MessageReader m(message);
  // The chain stops at the first field that cannot be read, which leaves `frame` partly filled.
  return m.Get(frame.index) && m.Get(frame.started) && m.Get(frame.end.waitStatus) && m.Get(frame.end.timedOut) &&
         m.Get(frame.done) && m.Get(frame.outOfResources) && m.GetText(frame.payload) && m.GetText(frame.out) &&
         m.GetText(frame.err) && m.GetText(frame.problem) && m.AtEnd();
}

}  // namespace inspector::batch_detail
