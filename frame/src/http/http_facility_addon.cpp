#include "data_address.hpp"

#include <frame/async_runtime.hpp>
#include <frame/http_facility.hpp>
#include <frame/one_time_bodies.hpp>
#include <frame/user_folders.hpp>

namespace frame {
namespace {

using json = nlohmann::json;

constexpr std::string_view body_route = "/.frame/http/body/";

// The facility while the program runs.
struct FacilityHolder {
    std::shared_ptr<HttpFacility> facility;
    std::string address_base; // "<scheme>://<host>"

    // The program exits: the jar is written once more, and the exit waits for it.
    ~FacilityHolder() {
        if (facility)
            facility->flush_cookies();
    }
};

Result<std::uint64_t> request_id_arg(const json& args) {
    auto id = args.find("rid");
    if (id == args.end() || !id->is_number_unsigned())
        return fail("the request needs its id rid");
    return id->get<std::uint64_t>();
}

// {method, url, headers: [[name, value], ...], body: text or null, bodyBase64: the body is base64}
Result<HttpRequestConfig> request_config(const json& args) {
    HttpRequestConfig config;
    auto method = args.find("method");
    auto url = args.find("url");
    if (method == args.end() || !method->is_string() || url == args.end() || !url->is_string())
        return fail("the request needs the texts method and url");
    config.method = method->get<std::string>();
    config.url = url->get<std::string>();
    if (auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
        if (!headers->is_array())
            return fail("the request's headers must be a list of name and value pairs");
        for (const auto& pair : *headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return fail("the request's headers must be a list of name and value pairs");
            config.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    if (auto body = args.find("body"); body != args.end() && !body->is_null()) {
        if (!body->is_string())
            return fail("the request's body must be a text");
        auto base64 = args.find("bodyBase64");
        if (base64 != args.end() && base64->is_boolean() && base64->get<bool>()) {
            auto decoded = decode_base64(body->get_ref<const std::string&>());
            if (!decoded)
                return fail("the request's body is not valid base64");
            config.data = std::move(*decoded);
        } else {
            config.data = body->get<std::string>();
        }
    }
    return config;
}

json head_json(const HttpResponseHead& head) {
    json headers = json::array();
    for (const auto& [name, value] : head.headers)
        headers.push_back({name, value});
    return {{"status", head.status},
            {"statusText", head.status_text},
            {"url", head.url},
            {"headers", headers},
            {"rid", head.response_id}};
}

} // namespace

AddOn http_facility_addon() {
    auto holder = std::make_shared<FacilityHolder>();
    auto bodies = std::make_shared<OneTimeBodies>(std::string(body_route));

    AddOn add_on;
    add_on.name = "http";
    add_on.on_build = [holder](App& app) -> Result<StartDecision> {
        const AppContext& context = app.context();
        HttpFacilityOptions options;
        options.cookie_file = program_data_folder(context.identity.identifier) / ".cookies";
        options.origin = app.page_origin();
        if (auto scope = context.access_rules.scopes.find("http|fetch");
            scope != context.access_rules.scopes.end())
            options.scope = scope->second;
        auto facility = HttpFacility::open(std::move(options));
        if (!facility)
            return fail(facility.error());
        holder->facility = std::move(*facility);
        holder->address_base = context.scheme + "://" + context.host;
        return StartDecision::Continue;
    };

    add_on.operations.push_back({"http|fetch", [holder](App&, CommandCall& call) {
                                     auto config = request_config(call.args());
                                     if (!config)
                                         return call.reject(config.error());
                                     auto id = holder->facility->start(std::move(*config));
                                     if (!id)
                                         return call.reject(id.error());
                                     call.resolve(*id);
                                 }});
    add_on.operations.push_back({"http|fetch_send", [holder](App&, CommandCall& call) {
                                     auto id = request_id_arg(call.args());
                                     if (!id)
                                         return call.reject(id.error());
                                     auto pending = std::make_shared<CommandCall>(std::move(call));
                                     spawn_blocking([facility = holder->facility, id = *id, pending] {
                                         auto head = facility->send(id);
                                         if (!head)
                                             return pending->reject(head.error());
                                         pending->resolve(head_json(*head));
                                     });
                                 }});
    add_on.operations.push_back(
        {"http|fetch_read_body", [holder, bodies](App&, CommandCall& call) {
             auto id = request_id_arg(call.args());
             if (!id)
                 return call.reject(id.error());
             std::weak_ptr<OneTimeBodies> weak = bodies;
             auto pending = std::make_shared<CommandCall>(std::move(call));
             spawn_blocking([facility = holder->facility, base = holder->address_base, weak, id = *id, pending] {
                 auto body = facility->read_body(id);
                 if (!body)
                     return pending->reject(body.error());
                 auto owner = weak.lock();
                 if (!owner)
                     return pending->reject("the program is ending");
                 std::size_t size = body->size();
                 pending->resolve({{"address", base + owner->put(std::move(*body))}, {"size", size}});
             });
         }});
    add_on.operations.push_back({"http|fetch_cancel", [holder](App&, CommandCall& call) {
                                     auto id = request_id_arg(call.args());
                                     if (!id)
                                         return call.reject(id.error());
                                     holder->facility->cancel(*id);
                                     call.resolve(nullptr);
                                 }});
    add_on.operations.push_back({"http|fetch_cancel_body", [holder](App&, CommandCall& call) {
                                     auto id = request_id_arg(call.args());
                                     if (!id)
                                         return call.reject(id.error());
                                     holder->facility->cancel_body(*id);
                                     call.resolve(nullptr);
                                 }});

    // A body is fetched once by its address, then released.
    add_on.routes.push_back(OneTimeBodies::route(bodies, "application/octet-stream"));
    return add_on;
}

} // namespace frame
