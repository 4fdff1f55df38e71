/*
 * An in-process hub that lets TDXPlay objects host and join sessions by name over paired links.
 * The links pass bytes through the Qt event loop instead of a socket. Host registers a play under
 * a session name. Join makes a link pair, gives one end to the host through Accept and the other
 * to the joiner. When no host matches, it closes the host's end at once and reports NoSession.
 * Bytes and closes reach the far end only through queued calls on that end's context object, so no
 * callback runs inside Write or Close. Calls queued on the same end keep their order, so bytes
 * written before a close arrive before it.
 */
#include "platform/dx/LocalHub.h"

#include <QMetaObject>

#include <memory>
#include <utility>

namespace platform::dx {

namespace {

// Both ends pass their bytes through the event loop, as a socket would.
class TLocalLink : public TLink {
public:
    // Each end points at the other through a raw pointer, which the destructor clears so the
    // survivor never writes to a destroyed end.
    static std::pair<std::unique_ptr<TLocalLink>, std::unique_ptr<TLocalLink>> Pair() {
        auto a = std::make_unique<TLocalLink>();
        auto b = std::make_unique<TLocalLink>();
        a->other_ = b.get();
        b->other_ = a.get();
        return {std::move(a), std::move(b)};
    }
    // Destroying one end queues the close on the other and cuts the tie. Calls still queued on
    // this end die with context_, because Qt drops events posted to a destroyed object.
    ~TLocalLink() override {
        if (other_) {
            other_->other_ = nullptr;
            other_->closeLater();
        }
    }
    void Write(const QByteArray& bytes) override {
        if (!other_ || closing_) return;
        TLocalLink* to = other_;
        // incoming_ counts bytes still waiting in the event queue, so Backlog includes data that
        // has not arrived yet.
        to->incoming_ += std::size_t(bytes.size());
        QMetaObject::invokeMethod(
            &to->context_,
            [to, bytes] {
                to->incoming_ -= std::size_t(bytes.size());
                to->held_.append(bytes);
                to->deliver();
            },
            Qt::QueuedConnection);
    }
    void Close() override {
        if (closing_) return;
        // Once closing, Write does nothing more; the far end gets its OnClosed after every write
        // queued earlier.
        closing_ = true;
        if (other_) other_->closeLater();
    }
    std::size_t Backlog() const override {
        // Counts what the far end has neither received nor handed over.
        return other_ ? other_->incoming_ + std::size_t(other_->held_.size()) : 0;
    }
    std::size_t Arrived() const override { return std::size_t(held_.size()); }
    void SetReading(bool reading) override {
        reading_ = reading;
        // Resuming restarts delivery, which deliver stops while reading is off.
        if (reading_ && !held_.isEmpty())
            QMetaObject::invokeMethod(
                &context_, [this] { deliver(); }, Qt::QueuedConnection);
    }
    TJoinFailure CloseReason() const override { return reason_; }
    // What a join reports when this end closes.
    void SetCloseReason(TJoinFailure why) { reason_ = why; }

private:
    // A chunk at a time, as a socket hands them over.
    void deliver() {
        if (!reading_ || done_ || held_.isEmpty()) return;
        // At most ReadChunk bytes per call; the rest is queued again, so other events run between
        // chunks.
        const QByteArray bytes = held_.left(qsizetype(ReadChunk));
        held_.remove(0, bytes.size());
        if (OnBytes) OnBytes(bytes);
        if (!held_.isEmpty())
            QMetaObject::invokeMethod(
                &context_, [this] { deliver(); }, Qt::QueuedConnection);
    }
    void closeLater() {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                // done_ keeps a close from running twice, since both Close and the destructor can
                // queue it.
                if (done_) return;
                done_ = true;
                // On close, everything still held is handed over at once in one piece, even while
                // reading is off, before OnClosed.
                if (OnBytes && !held_.isEmpty()) OnBytes(std::exchange(held_, {}));
                if (OnClosed) OnClosed();
            },
            Qt::QueuedConnection);
    }
    QObject context_;
    TLocalLink* other_ = nullptr;
    QByteArray held_;           // arrived, not handed over yet
    std::size_t incoming_ = 0;  // written by the other end, not arrived yet
    TJoinFailure reason_ = TJoinFailure::LinkBroken;
    bool reading_ = true;
    bool closing_ = false;
    bool done_ = false;
};

}  // namespace

bool TLocalHub::Host(TDXPlay& play, const QString& session, const std::string& name) {
    // A name held by a live host fails. A stale entry, whose host closed or now has a port, is
    // overwritten.
    if (find(session)) return false;
    play.HostLinks(name);
    hosts_[session] = &play;
    return true;
}

void TLocalHub::Join(TDXPlay& play, const QString& session, const std::string& name) {
    TDXPlay* host = find(session);
    auto [mine, theirs] = TLocalLink::Pair();
    if (host) {
        host->Accept(std::move(theirs));
    } else {
        mine->SetCloseReason(TJoinFailure::NoSession);
        // Its destructor queues the close on mine, so the joiner gets OnClosed and reads NoSession
        // as the reason.
        theirs.reset();  // closes the joining end
    }
    play.JoinLink(std::move(mine), name);
}

// A host that closed, or hosts another way now, is no session of the hub's.
TDXPlay* TLocalHub::find(const QString& session) const {
    const auto it = hosts_.find(session);
    // Entries are never erased; stale ones are filtered out here on every lookup.
    if (it == hosts_.end() || !it->second->IsHost() || it->second->Port() != 0) return nullptr;
    return it->second;
}

}  // namespace platform::dx
