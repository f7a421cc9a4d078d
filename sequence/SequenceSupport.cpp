/*
 * Copies streams piecewise and holds change notifications until they are delivered.
 * PostDelayedNotify gives each one to the installed poster, or else queues it here and calls the
 * waker; PerformDelayedNotifies drains that local queue. The two cancel functions search the local
 * queue only, not what a poster has taken.
 */
#include "sequence/SequenceSupport.h"

#include <algorithm>
#include <deque>

#include "platform/core/Dependencies.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {
// Copies length bytes from the source's position to the target's in pieces of at most piece.
void CopyInPieces(CStream_AC& source, CStream_AC& target, int64_t length, int64_t piece) {
  // The piece size must not exceed this buffer; the callers pass 1024 and 100.
  char buffer[1024];
  for (int64_t done = 0; done < length;) {
    int64_t n = std::min<int64_t>(piece, length - done);
    source.ReadBytes(buffer, n);
    target.WriteBytes(buffer, n);
    done += n;
  }
}
}  // namespace

void CopyFileStreamToStream(CStream_AC* source, CStream_AC* target) {
  Require(source != nullptr && target != nullptr);
  const int64_t saved = source->GetPosition();
  const int64_t length = source->GetSize();
  target->SetSize(length);
  target->SetPosition(0);
  source->SetPosition(0);
  CopyInPieces(*source, *target, length, 1024);
  source->SetPosition(saved);
}

void AppendBlockStreamToStream(CStream_AC* source, CStream_AC* target) {
  Require(source != nullptr && target != nullptr);
  const int64_t length = source->GetSize();
  // The write position is not moved here, so a caller who wants the bytes at the end must already
  // stand there. The source is left after its last byte read, not put back.
  target->SetSize(target->GetSize() + length);
  source->SetPosition(0);
  CopyInPieces(*source, *target, length, 100);
}

void TDelayedNotify::Perform() {
  if (fObject != nullptr) fObject->Changed(fChange, fInformation);
}

namespace {
DelayedNotifyPoster gPoster;
DelayedNotifyWaker gWaker = nullptr;
std::deque<std::unique_ptr<TDelayedNotify>>& LocalQueue() {
  static std::deque<std::unique_ptr<TDelayedNotify>> queue;
  return queue;
}
}  // namespace

void SetDelayedNotifyPoster(DelayedNotifyPoster poster) { gPoster = std::move(poster); }

void PostDelayedNotify(ChangeID_AC change, MDependable_AC* object, void* information) {
  auto notify = std::make_unique<TDelayedNotify>(change, object, information);
  if (gPoster) {
    gPoster(std::move(notify));
  } else {
    // Queued before the waker runs, so the waker already finds it waiting.
    LocalQueue().push_back(std::move(notify));
    if (gWaker != nullptr) gWaker();
  }
}

void SetDelayedNotifyWaker(DelayedNotifyWaker waker) { gWaker = waker; }

void CancelDelayedNotifiesAbout(const void* information) {
  auto& queue = LocalQueue();
  // Pointers alone are compared, so a null argument drops the notifications posted without
  // information.
  queue.erase(std::remove_if(queue.begin(), queue.end(),
                             [information](const auto& n) { return n->GetInformation() == information; }),
              queue.end());
}

int PerformDelayedNotifies() {
  int count = 0;
  auto& queue = LocalQueue();
  while (!queue.empty()) {
    // Taken off the queue before it is performed, so Perform may post or cancel others without
    // disturbing this one. Those it posts to this queue are performed and counted in the same
    // call.
    std::unique_ptr<TDelayedNotify> notify = std::move(queue.front());
    queue.pop_front();
    notify->Perform();
    ++count;
  }
  return count;
}

void CancelDelayedNotifies(MDependable_AC* object) {
  auto& queue = LocalQueue();
  // The notifications that remain keep their posting order.
  queue.erase(std::remove_if(queue.begin(), queue.end(),
                             [object](const auto& n) { return n->GetObject() == object; }),
              queue.end());
}

std::string IntegerToString(int32_t value) { return std::to_string(value); }
