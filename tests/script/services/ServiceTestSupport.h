#pragma once
// Helpers shared by the script services' tests: a listener that records what it receives, and saving an
// object into a stream and reading it back into another.

#include "script/services/IMsgListener.h"
#include "script/services/NMsgSystem.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SerializeContainer.h"

#include <functional>
#include <string>
#include <vector>

namespace services_test {

using Sexy::AvHashDict;
using Sexy::AvString;

struct Received {
    std::string name;
    std::string param1;
    std::string param2;
    std::vector<std::pair<std::string, std::string>> params;  // in the dictionary's order

    // "name/param1/param2" plus " k=v" for each named parameter.
    std::string Text() const
    {
        std::string text = name + "/" + param1 + "/" + param2;
        for (const auto& entry : params) text += " " + entry.first + "=" + entry.second;
        return text;
    }
};

class RecordingListener : public Sexy::IMsgListener {
public:
    explicit RecordingListener(std::string mTag = "") : tag(std::move(mTag)) {}

    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override
    {
        Received message{name, param1, param2, {}};
        for (const auto& entry : params) message.params.emplace_back(entry.first, entry.second);
        received.push_back(message);
        if (log) log->push_back(tag + ":" + message.Text());
        if (onMsg) onMsg(message);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Received& message : received) out.push_back(message.Text());
        return out;
    }

    std::string tag;
    std::vector<Received> received;
    std::vector<std::string>* log = nullptr;  // shared log of several listeners, "tag:text"
    std::function<void(const Received&)> onMsg;
};

// Writes the item into a new stream and returns its bytes.
inline Sexy::AvArray<unsigned char> SaveItem(Sexy::ISerializeItem& item)
{
    Sexy::SerializeContainer writer;
    item.Serialize(&writer);
    return writer.GetBuffer();
}

// Reads the bytes into the item; true when the whole stream was read.
inline bool LoadItem(Sexy::ISerializeItem& item, const Sexy::AvArray<unsigned char>& bytes)
{
    Sexy::SerializeContainer reader;
    reader.SetWriting(false);
    reader.SetReading(true);
    reader.GetBuffer() = bytes;
    reader.SetReadPos(0);
    item.Serialize(&reader);
    return reader.GetBytesLeft() == 0;
}

// The texts of the queued messages, in queue order.
inline std::vector<std::string> QueuedTexts(const Sexy::NMsgSystem& queue)
{
    std::vector<std::string> out;
    for (int i = 0; i < queue.GetQueueSize(); ++i) {
        const Sexy::NMsgSystem::sMsg* message = queue.GetQueued(i);
        Received r{message->name, message->param1, message->param2, {}};
        for (const auto& entry : message->params) r.params.emplace_back(entry.first, entry.second);
        out.push_back(r.Text());
    }
    return out;
}

}  // namespace services_test
