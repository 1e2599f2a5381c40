#pragma once
// The command download_tool: checks, tool folder, claim and in-use test, then the download engine.
#include <larkspur/downloads/download_engine.hpp>
#include <larkspur/tool_actions/tool_commands.hpp>

namespace larkspur::tools {

frame::Result<ToolDownloadResult> download_tool_with_timings(const ToolFolders& folders,
                                                             std::string_view tool_id,
                                                             std::string_view download_url,
                                                             const downloads::ProgressSink& emit_progress,
                                                             const downloads::DownloadTimings& timings);

} // namespace larkspur::tools
