// Growable arrays indexed from 1, as the stored formats and the dialogs count them.
//
// TemplateArray_AC<T> keeps whole records; TemplateAutoList_AC<T> keeps owned pointers and deletes
// them; TemplateSortedArray_AC<T> keeps its records in the order of a comparison. Index 0 and
// indexes past the count are contract breaches (logic error "require_throw").
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Exceptions.h"

using ArrayIndex_AC = int32_t;

template <class T>
class TemplateArray_AC {
 public:
  TemplateArray_AC() = default;
  virtual ~TemplateArray_AC() = default;
  TemplateArray_AC(const TemplateArray_AC&) = default;
  TemplateArray_AC& operator=(const TemplateArray_AC&) = default;

  ArrayIndex_AC GetCount() const { return ArrayIndex_AC(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  T& At(ArrayIndex_AC i) { return fItems[Check(i)]; }
  const T& At(ArrayIndex_AC i) const { return fItems[Check(i)]; }
  void AtPut(ArrayIndex_AC i, const T& item) { fItems[Check(i)] = item; }
  T& First() { return At(1); }
  T& Last() { return At(GetCount()); }
  void Append(const T& item) { fItems.push_back(item); }
  void InsertBefore(ArrayIndex_AC i, const T& item) {
    Require(i >= 1 && i <= GetCount() + 1);
    fItems.insert(fItems.begin() + (i - 1), item);
  }
  void InsertElementsBefore(ArrayIndex_AC i, const T& item, ArrayIndex_AC count) {
    Require(i >= 1 && i <= GetCount() + 1 && count >= 0);
    fItems.insert(fItems.begin() + (i - 1), size_t(count), item);
  }
  void DeleteElementAt(ArrayIndex_AC i) { fItems.erase(fItems.begin() + Check(i)); }
  void DeleteElementsAt(ArrayIndex_AC i, ArrayIndex_AC count) {
    Require(count >= 0 && i >= 1 && i - 1 + count <= GetCount());
    fItems.erase(fItems.begin() + (i - 1), fItems.begin() + (i - 1 + count));
  }
  void DeleteAll() { fItems.clear(); }
  void SetCount(ArrayIndex_AC count) { fItems.resize(size_t(std::max(count, 0))); }
  // 1-based index of the first element equal to the item, 0 when none.
  ArrayIndex_AC Find(const T& item) const {
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? 0 : ArrayIndex_AC(it - fItems.begin()) + 1;
  }

  std::vector<T>& Items() { return fItems; }
  const std::vector<T>& Items() const { return fItems; }
  auto begin() { return fItems.begin(); }
  auto end() { return fItems.end(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

 protected:
  size_t Check(ArrayIndex_AC i) const {
    Require(i >= 1 && i <= GetCount());
    return size_t(i - 1);
  }
  std::vector<T> fItems;
};

// An owning list of pointers: deleting the list, or an element through DeleteElementAt, deletes
// the element; Remove... take it out without deleting it.
template <class T>
class TemplateAutoList_AC {
 public:
  TemplateAutoList_AC() = default;
  virtual ~TemplateAutoList_AC() { DeleteAll(); }
  TemplateAutoList_AC(const TemplateAutoList_AC&) = delete;
  TemplateAutoList_AC& operator=(const TemplateAutoList_AC&) = delete;

  ArrayIndex_AC GetCount() const { return ArrayIndex_AC(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  T* At(ArrayIndex_AC i) const {
    Require(i >= 1 && i <= GetCount());
    return fItems[size_t(i - 1)];
  }
  void Append(T* item) { fItems.push_back(item); }
  void InsertBefore(ArrayIndex_AC i, T* item) {
    Require(i >= 1 && i <= GetCount() + 1);
    fItems.insert(fItems.begin() + (i - 1), item);
  }
  void DeleteElementAt(ArrayIndex_AC i) { delete RemoveElementAt(i); }
  T* RemoveElementAt(ArrayIndex_AC i) {
    T* item = At(i);
    fItems.erase(fItems.begin() + (i - 1));
    return item;
  }
  bool Remove(T* item) {
    auto it = std::find(fItems.begin(), fItems.end(), item);
    if (it == fItems.end()) return false;
    fItems.erase(it);
    return true;
  }
  ArrayIndex_AC Find(const T* item) const {
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? 0 : ArrayIndex_AC(it - fItems.begin()) + 1;
  }
  // Deletes every element.
  void DeleteAll() {
    std::vector<T*> items;
    items.swap(fItems);
    for (T* item : items) delete item;
  }
  // Empties the list without deleting the elements.
  void RemoveAll() { fItems.clear(); }

  std::vector<T*>& Items() { return fItems; }
  const std::vector<T*>& Items() const { return fItems; }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

 private:
  std::vector<T*> fItems;
};

// Records kept sorted by a comparison (a strict weak order); equal records keep insertion order.
template <class T, class Less = std::less<T>>
class TemplateSortedArray_AC : public TemplateArray_AC<T> {
 public:
  explicit TemplateSortedArray_AC(Less less = Less()) : fLess(less) {}
  // Inserts after any equal records; answers the index.
  ArrayIndex_AC Insert(const T& item) {
    auto it = std::upper_bound(this->fItems.begin(), this->fItems.end(), item, fLess);
    it = this->fItems.insert(it, item);
    return ArrayIndex_AC(it - this->fItems.begin()) + 1;
  }
  // 1-based index of a record equal under the order, 0 when none.
  ArrayIndex_AC Search(const T& item) const {
    auto it = std::lower_bound(this->fItems.begin(), this->fItems.end(), item, fLess);
    if (it == this->fItems.end() || fLess(item, *it)) return 0;
    return ArrayIndex_AC(it - this->fItems.begin()) + 1;
  }

 private:
  Less fLess;
};

using CLongintList_AC = TemplateArray_AC<int32_t>;
using CSortedLongintList_AC = TemplateSortedArray_AC<int32_t>;
