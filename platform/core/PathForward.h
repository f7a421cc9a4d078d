// std::filesystem::path declared without <filesystem>, for headers that only name it in
// declarations (parameters, results, function types). <filesystem> with its <locale> and
// <sstream> costs every file that includes such a header; the files that make or take apart paths
// include <filesystem> themselves. libstdc++ has a header of the declarations alone; with another
// library this is <filesystem>.
#pragma once

#include <version>

#if defined(__GLIBCXX__) && __has_include(<bits/fs_fwd.h>)
#include <bits/fs_fwd.h>
#else
#include <filesystem>
#endif
