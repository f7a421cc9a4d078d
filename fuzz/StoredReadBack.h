// The read-back check of the targets that read stored objects: what a class accepted, it writes,
// and a fresh object of the same class must read that again. A failure there is a fault (the
// program would save a notebook it cannot open), so it stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "analysis/AnalysisResults.h"
#include "analysis/DataSets.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"

namespace quillon::fuzz {

// A new stream of the document holding the bytes, positioned at its start.
inline std::unique_ptr<TBlockStream> StreamOf(TBlockStreamDocument& document, const std::string& bytes) {
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = document.NewStream(id, 0);
  if (!bytes.empty()) stream->WriteBytes(bytes.data(), int64_t(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// The object a clipboard record of the bytes holds, read as the current layout with the notebook as
// the owner of what it reads; null when the record names no object.
inline std::unique_ptr<TObject> ReadClippedObject(const std::string& bytes, TBlockStreamDocument& notebook) {
  Handle handle = NewHandle(int32_t(bytes.size()));
  ScopeGuard dispose([&] { DisposeHandle(handle); });
  if (!bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  TClippingStream stream(handle, &notebook);
  gStreamVersion = kCurrentStreamVersion;
  return std::unique_ptr<TObject>(stream.ReadObject());
}

// Reads a written record again (at the stream version the caller set); the program's own failure
// there traps.
template <class Read>
void MustReadAgain(Read&& read) {
  try {
    read();
  } catch (const CException_AC&) {
    __builtin_trap();  // what the program read and wrote could not be read again
  }
}

// Writes the object into a memory stream and reads it, at the current stream version, into the
// fresh one.
template <class T>
void ReadsBackInMemory(const T& object, T& fresh) {
  CMemoryStream_AC written;
  object.WriteTo(written);
  written.SetPosition(0);
  gStreamVersion = kCurrentStreamVersion;
  MustReadAgain([&] { fresh.ReadFrom(written); });
}

// Writes the object into a new stream of the document and reads it into a fresh object of its
// class at the current stream version; then release(fresh) lets go of what the fresh copy shares with the first (results release
// their data sets' streams, which are the first copy's).
template <class T, class Release>
void ReadsBack(TBlockStreamDocument& document, const T& object, Release&& release) {
  std::unique_ptr<TBlockStream> written = StreamOf(document, "");
  object.WriteTo(*written);
  written->SetPosition(0);
  gStreamVersion = kCurrentStreamVersion;
  T again;
  MustReadAgain([&] { again.ReadFrom(*written); });
  if constexpr (std::is_base_of_v<TNotebookResults, T>)
    for (TDataSet* set : again.DataSets()) set->ReleaseStream();
  release(again);
}

template <class T>
void ReadsBack(TBlockStreamDocument& document, const T& object) {
  ReadsBack(document, object, [](T&) {});
}

// Reads a new T from the stream, lets use try what was read (as the program would use it), then
// checks that it reads back.
template <class T, class Use>
void ReadUseAndReadBack(TBlockStreamDocument& document, TBlockStream& stream, Use&& use) {
  T object;
  object.ReadFrom(stream);
  use(object);
  ReadsBack(document, object);
}

template <class T>
void ReadAndReadBack(TBlockStreamDocument& document, TBlockStream& stream) {
  ReadUseAndReadBack<T>(document, stream, [](T&) {});
}

// Runs a reader of a stored record on an input whose first byte picks one of `kinds` kinds of
// record, whose second byte picks one of the stream versions, and whose rest is the record; an
// input shorter than two bytes is passed over. The current stream version is set again after.
template <size_t N, class Read>
void RunKindAndVersionReader(const uint8_t* data, size_t size, int kinds, const int32_t (&versions)[N], Read&& read) {
  if (size < 2) return;
  const int kind = data[0] % kinds;
  const int32_t version = versions[data[1] % N];
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  RunReader([&] { read(kind, version, bytes); });
  gStreamVersion = kCurrentStreamVersion;
}

}  // namespace quillon::fuzz
