/*
 * Looks up string values in the bundle's Info.plist, which GetBundleInfoString reads and parses
 * afresh on each call. One value, the bundle name, is kept in a function-local static:
 * ReadBundleName fills it, and GetBundleName hands out the same string without touching the file.
 */
#include "app/BundleInfo.h"

#include <filesystem>

#include "app/PropertyList.h"
#include "platform/core/Exceptions.h"
#include "platform/files/Bundle.h"

namespace {

std::string& KeptBundleName() {
  static std::string name;
  return name;
}

}  // namespace

std::filesystem::path GetBundleInfoPath() { return GetBundleFolder() / "Info.plist"; }

bool GetBundleInfoString(const std::string& key, std::string& value) {
  UserInterface::TPropertyListFile info;
  try {
    FailOSErr(info.SpecifyPath(GetBundleInfoPath()));
    info.Read();
  } catch (const CException_AC&) {
    return false;
  }
  const UserInterface::CPropertyNode& root = info.GetRoot();
  if (root.GetKind() != UserInterface::CPropertyNode::kMap) return false;
  // From here on a failure leaves value as it was; it is assigned just before the answer true.
  const UserInterface::CPropertyMap& map = root.GetMap();
  auto it = map.find(key);
  if (it == map.end() || it->second.GetKind() != UserInterface::CPropertyNode::kString) return false;
  value = it->second.GetString();
  return true;
}

const std::string& ReadBundleName() {
  // Read into a local first, so that a failed read leaves the kept name unchanged.
  std::string name;
  if (!GetBundleInfoString(kCFBundleNameKey, name))
    ThrowCException(memFullErr, 0, "no name in " + GetBundleInfoPath().string());
  KeptBundleName() = name;
  return KeptBundleName();
}

const std::string& GetBundleName() { return KeptBundleName(); }

std::string GetBundleShortVersion() {
  std::string version;
  return GetBundleInfoString(kCFBundleShortVersionStringKey, version) ? version : std::string();
}
