// The replay program's precompiled header: the standard headers and the program's headers that
// most fuzz targets include. The targets are compiled one by one (their helpers share names), so
// without it each of them parses these again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredReadBack.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"
#include "platform/framework/ViewServer.h"
#include "sequence/SequenceTree.h"
