// The web addresses the program uses, as settings the user can change (Network Settings…): the
// host of the BLAST search service, and the addresses of the update information, the download
// page, the program's web page and its support page. Each is kept as a string preference block;
// a block never written gives the default: the public BLAST service's host, and no address for
// the others (the commands that need one then say that none is set).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Types.h"

enum class NetworkSetting : uint8_t { kBlastHost, kUpdateInfoAddress, kDownloadPage, kWebPage, kSupportPage };

constexpr ResID kBlastHostBlock = 3010;
constexpr ResID kUpdateInfoAddressBlock = 3011;
constexpr ResID kDownloadPageBlock = 3012;
constexpr ResID kWebPageBlock = 3013;
constexpr ResID kSupportPageBlock = 3014;

constexpr const char* kDefaultBlastHost = "blast.ncbi.nlm.nih.gov";

[[nodiscard]] std::string DefaultNetworkSetting(NetworkSetting which);
// The setting's value (Mac OS Roman text as stored).
[[nodiscard]] std::string GetNetworkSetting(NetworkSetting which);
// Keeps the value for this run and, when the preferences file is open, writes it there.
void SetNetworkSetting(NetworkSetting which, const std::string& value);
// Forgets the values kept for this run (the stored ones stand).
void ForgetNetworkSettings();

// A host name or address with an optional port: "name.example", "127.0.0.1:8443". Nothing that
// could change the path or the scheme of an address built on it.
[[nodiscard]] bool IsValidServiceHost(const std::string& host);

[[nodiscard]] inline std::string GetBlastServiceHost() { return GetNetworkSetting(NetworkSetting::kBlastHost); }
