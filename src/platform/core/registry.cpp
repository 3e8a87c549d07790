/*
 * Holds one description per component type and asset kind and finds them by name or, for
 * components, by C++ type. A registration hands its description over: types_ and assetKinds_ own
 * it from then on, while byName_ and byType_ only point at it. Look-ups that find nothing return
 * null. The rest builds text for messages: numbers, arguments and a hint at the nearest known
 * name.
 */
#include "platform/core/registry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include "platform/core/engine_core.h"

namespace truant {

Registry& Registry::instance() {
    static Registry r;
    return r;
}

// The name is checked before anything is stored, so a duplicate throws and leaves the registry as
// it was.
void Registry::add(std::type_index t, std::unique_ptr<TypeInfo> info) {
    if (byName_.count(info->name)) throw std::logic_error("component type registered twice: " + info->name);
    // Taken before the move below empties `info`. The maps may keep it because growth of types_
    // moves only the owning pointers, not the TypeInfo objects.
    TypeInfo* raw = info.get();
    byName_[raw->name] = raw;
    byType_[t] = raw;
    types_.push_back(std::move(info));
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::byCppType(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    for (auto& t : types_) out.push_back(t->name);
    std::sort(out.begin(), out.end());
    return out;
}

void Registry::addAssetKind(std::unique_ptr<AssetKindInfo> info) {
    if (assetKind(info->name)) throw std::logic_error("asset kind registered twice: " + info->name);
    assetKinds_.push_back(std::move(info));
}

const AssetKindInfo* Registry::assetKind(std::string_view name) const {
    for (auto& k : assetKinds_)
        if (k->name == name) return k.get();
    return nullptr;
}

std::vector<std::string> Registry::assetKindNames() const {
    std::vector<std::string> out;
    for (auto& k : assetKinds_) out.push_back(k->name);
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
// Shared by component types and asset kinds. The result points into `info.fields`, so it holds
// only while that vector is unchanged.
template <class Info>
const FieldInfo* fieldNamed(const Info& info, std::string_view n) {
    for (auto& f : info.fields)
        if (f.name == n) return &f;
    return nullptr;
}
template <class Info>
std::vector<std::string> namesOfFields(const Info& info) {
    std::vector<std::string> names;
    for (auto& f : info.fields) names.push_back(f.name);
    return names;
}
}  // namespace

const FieldInfo* AssetKindInfo::field(std::string_view n) const { return fieldNamed(*this, n); }
std::vector<std::string> AssetKindInfo::fieldNames() const { return namesOfFields(*this); }

const FieldInfo* TypeInfo::field(std::string_view n) const { return fieldNamed(*this, n); }
std::vector<std::string> TypeInfo::fieldNames() const { return namesOfFields(*this); }

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

// Null also when the name exists but with other parameter counts; op(n) tells that case from an
// unknown name.
const OpInfo* TypeInfo::op(std::string_view n, size_t arguments) const {
    for (auto& o : ops)
        if (o.name == n && o.params.size() == arguments) return &o;
    return nullptr;
}

AssetId detail::assetIdByName(std::string_view name) {
    return EngineCore::exists() ? EngineCore::current().assets().find(std::string(name)) : AssetId{};
}

std::string detail::parameterList(const std::vector<ParamInfo>& params) {
    std::string list;
    for (const ParamInfo& p : params) list += (list.empty() ? "" : ", ") + p.typeName;
    return list;
}

const char* detail::componentTypeName(const std::type_info& type) {
    const TypeInfo* info = Registry::instance().byCppType(type);
    return info ? info->name.c_str() : "component";
}

namespace {

// Longer names get no hint: nobody mistypes a name that long, and the distance would cost
// the product of the lengths.
constexpr size_t kLongestHintedName = 64;

// Names fold to lower case in ASCII only: bytes of other characters compare as they are.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The edit distance of `name` (at most kLongestHintedName bytes) and `candidate`, or
// something above `limit` as soon as it is sure to be above it.
size_t editDistance(const std::string& name, const std::string& candidate, size_t limit) {
    // Two rows of the Levenshtein table suffice, as each row needs only the one above it. For name
    // "Jmp" and candidate "Jump" the rows run 0 1 2 3, then 1 0 1 2, 2 1 1 2, 3 2 1 2 and 4 3 2 1,
    // so the distance is 1.
    std::array<size_t, kLongestHintedName + 1> rows[2];
    size_t* prev = rows[0].data();
    size_t* cur = rows[1].data();
    const size_t n = name.size();
    for (size_t j = 0; j <= n; ++j) prev[j] = j;
    for (size_t i = 1; i <= candidate.size(); ++i) {
        cur[0] = i;
        size_t rowBest = cur[0];
        const char c = asciiLower(candidate[i - 1]);
        for (size_t j = 1; j <= n; ++j) {
            size_t sub = prev[j - 1] + (c == asciiLower(name[j - 1]) ? 0 : 1);
            cur[j] = std::min(std::min(prev[j], cur[j - 1]) + 1, sub);
            rowBest = std::min(rowBest, cur[j]);
        }
        // Later rows never go below this row's best.
        if (rowBest > limit) return limit + 1;
        // From here `prev` is the finished row, which is why the result is read from it.
        std::swap(prev, cur);
    }
    return prev[n];
}

}  // namespace

std::string closestName(const std::string& name, const std::vector<std::string>& candidates) {
    // Also keeps editDistance within its fixed rows, which have no room for a longer name.
    if (name.size() > kLongestHintedName) return "";
    // The first of the nearest names, if any is near enough.
    const std::string* best = nullptr;
    // One above the largest distance accepted: a name of 4 bytes allows 3 edits, one of 12 allows
    // 6. It shrinks with each better match, and the loop ends at 0, so the limit passed below
    // cannot wrap round.
    size_t bestDistance = std::max<size_t>(3, name.size() / 2) + 1;
    for (auto& c : candidates) {
        // The distance is at least the difference of the lengths.
        size_t gap = c.size() > name.size() ? c.size() - name.size() : name.size() - c.size();
        if (gap >= bestDistance) continue;
        size_t d = editDistance(name, c, bestDistance - 1);
        // Strictly less, so the first of equally near names wins, and a comparison cut short,
        // which returns bestDistance, is turned down.
        if (d < bestDistance) {
            best = &c;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    if (!best) return "";
    return " (did you mean \"" + *best + "\"?)";
}

std::string formatNumber(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    // Gives the shortest digits that read back as the same double, whatever the locale. No
    // terminating zero is written, hence the end pointer.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ptr);
}

// Needs its own overload because the shortest digits depend on the type: 0.1f gives "0.1" here,
// but 0.10000000149011612 once widened to double.
std::string formatNumber(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ptr);
}

std::string describeArg(const OpArg& arg) {
    return std::visit(
        [](auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            // The last branch takes what the tests above leave, which is ObjectId; a new OpArg
            // alternative needs its own test before it.
            if constexpr (std::is_same_v<V, std::monostate>)
                return "no argument";
            else if constexpr (std::is_same_v<V, long long>)
                return "the integer " + std::to_string(v);
            else if constexpr (std::is_same_v<V, double>)
                return "the number " + formatNumber(v);
            else if constexpr (std::is_same_v<V, bool>)
                return v ? "true" : "false";
            else if constexpr (std::is_same_v<V, std::string>)
                return "the string \"" + v + "\"";
            else if constexpr (std::is_same_v<V, ArgValue>)
                return "the value " + v.text;
            else
                return "the object " + objectPath(v);
        },
        arg);
}

}  // namespace truant

namespace truant {
void throwMissing(const std::string& what) { throw MissingReference(what); }
}  // namespace truant
