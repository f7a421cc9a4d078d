// What takes part in a change of a document's storage that is made whole or not at all
// (CBlockStore::RunChange).
//
// The store takes its own tree, working file and open streams back when a change fails. Objects
// above it that keep state of their own which follows the stored bytes (a sequence's cache window,
// its length, styles and position table) join the change before they alter anything, noting that
// state; when the change fails they are told to take it back, so that what they hold and what the
// store holds agree again. A participant is told how the change ended exactly once.
#pragma once

class MStoreChangeParticipant {
 public:
  virtual ~MStoreChangeParticipant() = default;
  // The change is about to be kept: what the participant holds back from the store (changed
  // bytes of a cache window) goes into it now, as part of the change. A failure here fails the
  // change, which is then rolled back.
  virtual void StoreChangeCommitting() = 0;
  // The change failed and the store is as it was before it: the participant takes back the state
  // it noted when it joined.
  virtual void StoreChangeRolledBack() noexcept = 0;
  // The change ended, kept or rolled back: the noted state is no longer needed.
  virtual void StoreChangeEnded() noexcept = 0;
};
