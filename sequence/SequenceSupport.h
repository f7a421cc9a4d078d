// Small routines the sequence code shares with the rest of the program: copying one stream into
// another, the delayed change notification and the decimal text of an integer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Types.h"

class CStream_AC;
class MDependable_AC;

// Sets the target's length to the source's, rewinds both, copies the whole source in pieces of
// at most 1024 bytes and puts the source back where it was; the target ends after the bytes.
void CopyFileStreamToStream(CStream_AC* source, CStream_AC* target);
// Grows the target by the source's length and copies the whole source (rewound) to the target's
// current position in pieces of at most 100 bytes.
void AppendBlockStreamToStream(CStream_AC* source, CStream_AC* target);

// A change notification held until the event loop performs it: Perform tells the object's
// dependents of the change, so the sender's state is complete before they react.
class TDelayedNotify {
 public:
  TDelayedNotify(ChangeID_AC change, MDependable_AC* object, void* information)
      : fChange(change), fObject(object), fInformation(information) {}
  virtual ~TDelayedNotify() = default;
  virtual void Perform();
  ChangeID_AC GetChange() const { return fChange; }
  MDependable_AC* GetObject() const { return fObject; }
  void* GetInformation() const { return fInformation; }

 private:
  ChangeID_AC fChange;
  MDependable_AC* fObject;
  void* fInformation;
};

// The application installs the poster that puts a notification on its command queue; the queue
// then owns it. Until one is installed, notifications wait in a queue of this module that
// PerformDelayedNotifies empties (the tests and tools without an event loop call it).
using DelayedNotifyPoster = std::function<void(std::unique_ptr<TDelayedNotify>)>;
void SetDelayedNotifyPoster(DelayedNotifyPoster poster);
// Posts the change for later delivery. When posting throws, the notification is deleted and the
// failure passes on.
void PostDelayedNotify(ChangeID_AC change, MDependable_AC* object, void* information);
// Performs and frees the notifications waiting in this module's own queue, in posting order;
// answers how many were performed.
int PerformDelayedNotifies();
// Drops waiting notifications that name the object (called when it is destroyed).
void CancelDelayedNotifies(MDependable_AC* object);
// Drops waiting notifications whose information is the pointer (an object that travels as the
// change's data and is being destroyed).
void CancelDelayedNotifiesAbout(const void* information);
// Called after a notification was put in this module's own queue, so that the event loop comes
// round to perform it soon (the program installs it; none by default).
using DelayedNotifyWaker = void (*)();
void SetDelayedNotifyWaker(DelayedNotifyWaker waker);

// The decimal text of a signed 32-bit integer.
std::string IntegerToString(int32_t value);
