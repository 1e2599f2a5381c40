#include "data_address.hpp"

#include <frame/async_runtime.hpp>
#include <frame/http_facility.hpp>
#include <frame/json.hpp>
#include <frame/one_time_bodies.hpp>
#include <frame/user_folders.hpp>

#include <atomic>
#include <map>
#include <mutex>

namespace frame {
namespace {

using json = nlohmann::json;

constexpr std::string_view body_route = "/.frame/http/body/";
// The largest body a page may ask to have with the head (bodyInlineLimit), as base64.
constexpr std::size_t inline_body_ceiling = 1024 * 1024;

// The facility while the program runs.
struct FacilityHolder {
    std::shared_ptr<HttpFacility> facility;
    std::string address_base; // "<scheme>://<host>"
    // Whether the pages are still told of a cookie file that was not saved: not while the program ends.
    std::shared_ptr<std::atomic<bool>> telling_pages = std::make_shared<std::atomic<bool>>(true);

    // The program exits: the jar is written once more, and the exit waits for it.
    ~FacilityHolder() {
        telling_pages->store(false);
        if (facility)
            facility->flush_cookies();
    }
};

// How many documents of each window have gone, so that a body read for a page that has gone meanwhile is
// not kept.
class EndedDocuments {
  public:
    std::uint64_t count(const std::string& window_label) {
        std::lock_guard lock(m_mutex);
        return m_ended[window_label];
    }
    void add(const std::string& window_label) {
        std::lock_guard lock(m_mutex);
        ++m_ended[window_label];
    }
    // Runs keep() while no document of the window ends, if none has ended since `seen` was counted.
    template <typename Keep>
    bool keep_if_unchanged(const std::string& window_label, std::uint64_t seen, Keep keep) {
        std::lock_guard lock(m_mutex);
        if (m_ended[window_label] != seen)
            return false;
        keep();
        return true;
    }

  private:
    std::mutex m_mutex;
    std::map<std::string, std::uint64_t> m_ended;
};

Result<std::uint64_t> request_id_arg(const json& args) {
    auto id = args.find("rid");
    if (id == args.end() || !id->is_number_unsigned())
        return fail("the request needs its id rid");
    return id->get<std::uint64_t>();
}

// bodyInlineLimit: the largest body answered with the head; 0 (none given): every body is read apart.
Result<std::size_t> inline_limit_arg(const json& args) {
    auto limit = args.find("bodyInlineLimit");
    if (limit == args.end() || limit->is_null())
        return std::size_t{0};
    if (!limit->is_number_unsigned() || limit->get<std::uint64_t>() > inline_body_ceiling)
        return fail("bodyInlineLimit must be a number of bytes up to " + std::to_string(inline_body_ceiling));
    return limit->get<std::size_t>();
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

// The head; with "body" (base64) when the whole body came with it, else its body is read by "rid".
json head_json(const HttpResponseWithSmallBody& response) {
    const HttpResponseHead& head = response.head;
    json headers = json::array();
    for (const auto& [name, value] : head.headers)
        headers.push_back({name, value});
    json answer = {{"status", head.status},
                   {"statusText", head.status_text},
                   {"url", head.url},
                   {"headers", headers},
                   {"rid", head.response_id}};
    if (response.body)
        answer["body"] = encode_base64(*response.body);
    return answer;
}

// Checks and keeps the request the call gives, for the calling window; answers its id.
Result<std::uint64_t> start_request(HttpFacility& facility, const CommandCall& call) {
    auto config = request_config(call.args());
    if (!config)
        return fail(config.error());
    return facility.start(std::move(*config), call.window_label());
}

// The request a send names: a started one by its id, or one given in full, started here.
Result<std::uint64_t> request_to_send(HttpFacility& facility, const CommandCall& call) {
    if (call.args().contains("rid"))
        return request_id_arg(call.args());
    return start_request(facility, call);
}

// Sends a started request and answers its head, with a small body when asked, from the transfer's thread.
void answer_head(HttpFacility& facility, std::uint64_t id, std::size_t inline_limit, CommandCall& call) {
    auto pending = std::make_shared<CommandCall>(std::move(call));
    facility.send_then(id, inline_limit, [pending](Result<HttpResponseWithSmallBody> sent) {
        if (!sent)
            return pending->reject(sent.error());
        pending->resolve(head_json(*sent));
    });
}

} // namespace

AddOn http_facility_addon() {
    auto holder = std::make_shared<FacilityHolder>();
    auto bodies = std::make_shared<OneTimeBodies>(std::string(body_route));
    auto ended = std::make_shared<EndedDocuments>();

    AddOn add_on;
    add_on.name = "http";
    add_on.on_build = [holder](App& app) -> Result<StartDecision> {
        const AppContext& context = app.context();
        HttpFacilityOptions options;
        options.cookie_file = program_data_folder(context.identity.identifier) / ".cookies";
        options.origin = app.page_origin();
        options.cookie_file_not_saved = [app, telling = holder->telling_pages](const std::string& error) mutable {
            if (telling->load())
                (void)app.emit(COOKIE_FILE_NOT_SAVED_EVENT, error);
        };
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

    // Checks and keeps a request; answers its id.
    add_on.operations.push_back({"http|fetch", [holder](App&, CommandCall& call) {
                                     auto id = start_request(*holder->facility, call);
                                     if (!id)
                                         return call.reject(id.error());
                                     call.resolve(*id);
                                 }});
    // Sends a started request ({rid}), or prepares and sends one in a single step when given the request
    // itself (as "http|fetch" takes it), for callers that need no id to cancel it by before its head has
    // arrived. Answers the head; with bodyInlineLimit, also the body when it is that small.
    add_on.operations.push_back({"http|fetch_send", [holder](App&, CommandCall& call) {
                                     auto limit = inline_limit_arg(call.args());
                                     if (!limit)
                                         return call.reject(limit.error());
                                     auto id = request_to_send(*holder->facility, call);
                                     if (!id)
                                         return call.reject(id.error());
                                     answer_head(*holder->facility, *id, *limit, call);
                                 }});
    add_on.operations.push_back(
        {"http|fetch_read_body", [holder, bodies, ended](App&, CommandCall& call) {
             auto id = request_id_arg(call.args());
             if (!id)
                 return call.reject(id.error());
             std::weak_ptr<OneTimeBodies> weak = bodies;
             std::string owner = call.window_label();
             const std::uint64_t seen = ended->count(owner);
             auto pending = std::make_shared<CommandCall>(std::move(call));
             spawn_blocking([facility = holder->facility, base = holder->address_base, weak, ended, owner,
                             seen, id = *id, pending] {
                 auto body = facility->read_body(id);
                 if (!body)
                     return pending->reject(body.error());
                 auto store = weak.lock();
                 if (!store)
                     return pending->reject("the program is ending");
                 std::size_t size = body->size();
                 std::string path;
                 if (!ended->keep_if_unchanged(owner, seen,
                                               [&] { path = store->put(std::move(*body), owner); }))
                     return pending->reject("the page that asked for the body has gone");
                 pending->resolve({{"address", base + path}, {"size", size}});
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
    // What a page started and has not read goes with its document.
    add_on.on_document_ended = [holder, bodies, ended](App&, const std::string& window_label) {
        ended->add(window_label);
        if (holder->facility)
            holder->facility->release_owner(window_label);
        bodies->forget_owner(window_label);
    };
    return add_on;
}

} // namespace frame
