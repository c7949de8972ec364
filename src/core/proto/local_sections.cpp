#include "core/proto/local_sections.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// Copies the message field `source` of `from` into the field of the same name of `to`, set by
// that field's own tag. False when `to` has no such field or the field types differ.
bool _copyByName(const Message& from, const FieldDescriptor* source, Message& to) {
    const FieldDescriptor* target = to.GetDescriptor()->FindFieldByName(source->name());
    if (target == nullptr || source->is_repeated() || target->is_repeated() ||
        source->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE ||
        target->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE || source->message_type() != target->message_type()) {
        return false;
    }
    // Setting a oneof member through reflection clears the member set before.
    to.GetReflection()->MutableMessage(&to, target)->CopyFrom(from.GetReflection()->GetMessage(from, source));
    return true;
}

bool _addSection(Message& container, const Message& envelope) {
    const auto* oneof = envelope.GetDescriptor()->oneof_decl(0);
    const FieldDescriptor* member = envelope.GetReflection()->GetOneofFieldDescriptor(envelope, oneof);
    if (member == nullptr) {
        return false;
    }
    return _copyByName(envelope, member, container);
}

template <typename Envelope>
std::vector<Envelope> _sections(const Message& container) {
    std::vector<const FieldDescriptor*> fields;
    container.GetReflection()->ListFields(container, &fields);
    std::vector<Envelope> result;
    for (const FieldDescriptor* field : fields) {
        Envelope envelope;
        if (_copyByName(container, field, envelope)) {
            result.push_back(std::move(envelope));
        }
    }
    return result;
}

}  // namespace

bool addSection(durazodaze::LocalConfig& local, const durazodaze::Config& section) {
    return _addSection(local, section);
}

bool addSection(durazodaze::LocalModuleConfig& local, const durazodaze::ModuleConfig& section) {
    return _addSection(local, section);
}

std::vector<durazodaze::Config> sections(const durazodaze::LocalConfig& local) {
    return _sections<durazodaze::Config>(local);
}

std::vector<durazodaze::ModuleConfig> sections(const durazodaze::LocalModuleConfig& local) {
    return _sections<durazodaze::ModuleConfig>(local);
}
