#pragma once
// The single-instance facility as an add-on module: register it first. A second start hands its working
// folder and arguments to the running copy and ends with exit code 0; the running copy calls
// on_second_instance on the main thread.
#include <frame/app.hpp>

namespace frame {

using SecondInstanceCallback =
    std::function<void(App& app, std::vector<std::string> arguments, std::string working_folder)>;

AddOn single_instance_addon(SecondInstanceCallback on_second_instance);

} // namespace frame
