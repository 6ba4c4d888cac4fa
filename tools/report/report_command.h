// adlib report VOICE_DIR -o REPORT.html [--title TEXT] [--audio embed|link|none]
#ifndef ADLIB_TOOLS_REPORT_REPORT_COMMAND_H
#define ADLIB_TOOLS_REPORT_REPORT_COMMAND_H

namespace CLI {
class App;
}

namespace adlib_tool {

void AddReportCommand(CLI::App& app, int& status);

}  // namespace adlib_tool

#endif
