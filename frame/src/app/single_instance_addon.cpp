/*
 * Wraps SingleInstance as an add-on. At start the instance's role decides the outcome: exit after
 * handing over, continue as a further copy, or become primary. A primary watches the facility's
 * descriptor for handovers from later launches and passes each one to the callback.
 */
#include <frame/single_instance.hpp>
#include <frame/single_instance_addon.hpp>

namespace frame {

AddOn single_instance_addon(SecondInstanceCallback on_second_instance) {
    // The facility lives as long as the add-on, which the application keeps until its event loop has ended;
    // destroying it releases the lock and the socket.
    auto facility = std::make_shared<std::unique_ptr<SingleInstance>>();
    // Both the facility and the callback sit behind shared pointers, so the start hook and the
    // watch handler share them and see a reset.
    auto callback = std::make_shared<SecondInstanceCallback>(std::move(on_second_instance));

    return AddOn{
        "single-instance",
        [facility, callback](App& app) -> Result<StartDecision> {
            auto started = SingleInstance::start(app.context().identity.identifier, app.context().frame_name,
                                                 app.working_folder(), app.arguments());
            if (!started)
                return fail(started.error());
            *facility = std::move(*started);
            switch ((*facility)->role()) {
            case InstanceRole::HandedOver:
                // The facility is released before the app is told to exit.
                facility->reset();
                return StartDecision::ExitNow;
            case InstanceRole::FurtherCopy:
                // A further copy continues without watching for handovers.
                return StartDecision::Continue;
            case InstanceRole::Primary:
                break;
            }
            // A copy of the App is captured for the watcher, because the reference given to the
            // hook is not kept.
            App handle = app;
            app.watch_readable((*facility)->watch_fd(), [facility, callback, handle]() mutable {
                // Once the facility has been reset, readiness events are ignored.
                if (!*facility)
                    return;
                (*facility)->serve_ready([&](const Handover& handover) {
                    // An empty callback is skipped, but the handover is still served and consumed.
                    if (*callback)
                        (*callback)(handle, handover.arguments, handover.working_folder);
                });
            });
            return StartDecision::Continue;
        },
        {},
        {},
        {},
        {},
    };
}

} // namespace frame
