// The files of the user's lists that extend the format menus (custom colours, numeric formats,
// graphic frames): each in the data folder 'Misc', named by an item of string list 9108, type
// 'pref'. Content, big-endian: a version stamp (current 0x01509005, oldest readable 6), an int32
// count, then the records in list order. Files of version 0x01507FFF or lower hold fixed 512-byte
// records; their names lie in 256-byte fields.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/ItemList.h"
#include "platform/core/Types.h"

class CStream_AC;

constexpr ResID kFormatPromptsList = 9107;   // prompts and labels of the format dialogs
constexpr ResID kFormatListFileNames = 9108; // 1 custom colours, 2 numeric formats, 3 graphic frames
constexpr ResID kFormatListContexts = 9109;  // the same order: contexts of stamp errors
constexpr OSType kMiscDataFolder = 'Misc';
constexpr OSType kListFileType = 'pref';
constexpr int32_t kLastVersionWithFixedListRecords = 0x01507FFF;
constexpr int32_t kOldListRecordSize = 512;
// Asks before a list file that could not be read is replaced (button 2 replaces it).
constexpr ResID kReplaceUnreadableListAlert = 9110;

// Reads the list file of the item. No file: false. An empty file is deleted: false. A refused
// version stamp is reported with the context item and ends in the silent failure. Otherwise the
// count is checked against the file's length (records of at least minRecordSize bytes) and
// readRecord is called once per record (oldForm for the 512-byte records); true.
bool ReadMenuListFile(int16_t item, int32_t minRecordSize,
                      const std::function<void(CStream_AC&, bool oldForm)>& readRecord);
// The content of such a file from a stream, as ReadMenuListFile reads it after opening the file:
// the stamp (a refused one is reported with the context item and ends in the silent failure),
// the count checked against what the stream holds, then the records.
void ReadMenuListStream(CStream_AC& stream, int16_t item, int32_t minRecordSize,
                        const std::function<void(CStream_AC&, bool oldForm)>& readRecord);
// Replaces the list file of the item with the stamp, the count and what writeRecords writes. The
// new content goes to a file beside the old one that takes its place only when complete.
void WriteMenuListFile(int16_t item, int32_t count, const std::function<void(CStream_AC&)>& writeRecords);

// The name dialog of a new list entry (views 9001 and 9007): the radio 'pick' on and 'sele' dimmed
// when there is no value of the selection to take, else 'sele' on; an empty name is preset with
// the short text for new things. True when confirmed, with the name and whether 'pick' was on.
bool AskEntryName(ResID view, bool noSelectionValue, Str255& name, bool& pick);
// For a confirmed new name: true when no entry has it; otherwise the conflict alert, and with its
// first button a unique name asked for with the prompt item of string list 9107 and the title.
bool ConfirmNewEntryName(TItemList& list, Str255& name, int16_t promptItem, const Str255& title);

// Replaces (or makes) the named file of a data folder with the bytes: they go to a file beside it
// that takes its place only when complete, so a failed write leaves the old file as it was.
// Failures are thrown. Answers whether the file is new.
bool WriteDataFolderFile(OSType folderKey, const Str255& name, OSType fileType, const std::string& bytes);

// A list whose file could not be read (written by a newer version, or damaged) is about to be
// saved: the alert names the list and asks whether its file may be replaced. True to replace.
bool ConfirmReplacingUnreadableListFile(int16_t item);

// A name in the old records' 256-byte field: the length byte, the characters, the spare bytes.
Str255 ReadOldListName(CStream_AC& stream);

// A sorted menu-mirrored list kept in one of these files, with a flag that edits set and loading
// and saving clear.
template <class T>
class TemplateStoredMenuItemList : public TemplateMenuItemList<T> {
 public:
  TemplateStoredMenuItemList(int16_t menuID, MMenuChangeListener* listener, int16_t fileItem)
      : TemplateMenuItemList<T>(menuID, listener), fFileItem(fileItem) {}

  // Empties the list (and its menu items) and reads the file; a failure leaves the list empty and
  // the file marked as unreadable, so that saving the list does not silently replace it.
  void Load() {
    LoadWith([this](const RecordReader& read) { return ReadMenuListFile(fFileItem, MinRecordSize(), read); });
  }
  // The same from a stream holding what such a file holds.
  void LoadFromStream(CStream_AC& stream) {
    LoadWith([&](const RecordReader& read) {
      ReadMenuListStream(stream, fFileItem, MinRecordSize(), read);
      return true;
    });
  }
  // Writes the file when the list changed. The file of a list that could not be read holds what
  // this version cannot show (a newer version's list): it is replaced only when the user agrees,
  // else the list stays unsaved.
  void Save() {
    if (!fChanged) return;
    if (fFileUnreadable) {
      if (!ConfirmReplacingUnreadableListFile(fFileItem)) return;
      fFileUnreadable = false;
    }
    WriteMenuListFile(fFileItem, this->GetCount(), [this](CStream_AC& stream) {
      for (int32_t i = 1; i <= this->GetCount(); ++i) WriteRecord(stream, this->GetItem(i));
    });
    fChanged = false;
  }
  bool IsChanged() const { return fChanged; }
  bool IsFileUnreadable() const { return fFileUnreadable; }
  void SetChanged(bool changed) { fChanged = changed; }

 protected:
  virtual int32_t MinRecordSize() const = 0;
  virtual void ReadRecord(CStream_AC& stream, T& record, bool oldForm) = 0;
  virtual void WriteRecord(CStream_AC& stream, const T& record) const = 0;
  // Removal dialogs: the flag is set when it was set or when the count changed.
  void NoteRemoval(int32_t countBefore) { fChanged = fChanged || countBefore != this->GetCount(); }

 private:
  using RecordReader = std::function<void(CStream_AC&, bool oldForm)>;
  template <class Source>
  void LoadWith(Source&& source) {
    this->RemoveItemsFromMenu();
    this->DeleteAllItems();
    fFileUnreadable = false;
    try {
      const bool read = source(RecordReader([this](CStream_AC& stream, bool oldForm) {
        T record;
        ReadRecord(stream, record, oldForm);
        this->AppendLoadedItem(record);
      }));
      if (read) this->AppendItemsToMenu();
    } catch (...) {
      this->DeleteAllItems();
      fFileUnreadable = true;
      fChanged = false;
      throw;
    }
    fChanged = false;
  }

  int16_t fFileItem;
  bool fChanged = false;
  bool fFileUnreadable = false;
};
