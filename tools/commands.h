// The subcommands of `adlib`. Each takes its parsed options, writes its
// report to standard output and its errors to standard error, and returns
// the exit status.
#ifndef ADLIB_TOOLS_COMMANDS_H
#define ADLIB_TOOLS_COMMANDS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace adlib_tool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct ListOptions {
    std::string directory;
    std::string format = "table";
};
int RunList(const ListOptions& options);

struct ReferenceOptions {
    std::optional<std::string> catalog;
    std::vector<std::string> references;
};
int RunResolve(const ReferenceOptions& options);
int RunInfo(const ReferenceOptions& options);

struct DecodeOptions {
    std::optional<std::string> catalog;
    std::string reference;
    std::string output;
    bool raw = false;
    std::optional<std::uint32_t> segment;
};
int RunDecode(const DecodeOptions& options);

struct CheckOptions {
    std::string directory;
};
int RunCheck(const CheckOptions& options);

struct MakeCatalogOptions {
    std::string listing;
    std::string output;
};
int RunMakeCatalog(const MakeCatalogOptions& options);

}  // namespace adlib_tool

#endif
