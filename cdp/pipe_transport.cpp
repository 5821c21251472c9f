/*
 * Frames the browser's DevTools pipe: outgoing messages get a NUL terminator, are queued in
 * outbox_ and written as far as the descriptor allows, with the write notifier enabled only while
 * bytes remain. Incoming bytes arrive through the read notifier, one read per wake-up, and
 * consume() cuts them at NULs into messages for deliver(). consume() also keeps a partial message
 * in inbox_ and skips oversized ones. Handlers run in the middle of consume() and may close or
 * destroy the transport, so the shared alive_ flag and isOpen() are checked after each of them.
 * close() tears down both notifiers and notifies once.
 */
#include "cdp/pipe_transport.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "cdp/protocol_log.h"

namespace cdp {

namespace {

// With O_NONBLOCK a read or write on an empty or full pipe returns EAGAIN instead of stalling the
// event loop; if F_GETFL fails the descriptor is left as it is.
void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Writes without raising SIGPIPE when the peer is gone: sockets take
// MSG_NOSIGNAL; for a plain pipe we fall back to write().
ssize_t writeSome(int fd, const char* data, size_t size) {
    ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
    if (written < 0 && errno == ENOTSOCK) written = ::write(fd, data, size);
    return written;
}

}  // namespace

PipeTransport::PipeTransport(int readFd, int writeFd, qsizetype maxMessageBytes)
    : maxMessageBytes_(maxMessageBytes), readFd_(readFd), writeFd_(writeFd) {
    setNonBlocking(readFd_);
    // A socket passed as both ends is set only once, and the destructor closes it only once.
    if (writeFd_ != readFd_) setNonBlocking(writeFd_);
    readNotifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(writeFd_, QSocketNotifier::Write);
    // A descriptor is writable nearly always, so this notifier stays off until a write returns
    // EAGAIN; otherwise it would fire on every loop pass.
    writeNotifier_->setEnabled(false);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { flush(); });
}

PipeTransport::~PipeTransport() {
    *alive_ = false;
    readNotifier_.reset();
    writeNotifier_.reset();
    if (readFd_ >= 0) ::close(readFd_);
    if (writeFd_ >= 0 && writeFd_ != readFd_) ::close(writeFd_);
}

// Open means the notifiers exist; close() releases them and nothing recreates them.
bool PipeTransport::isOpen() const { return readNotifier_ != nullptr; }

void PipeTransport::send(const QByteArray& message) {
    if (!isOpen()) return;
    outbox_.append(message);
    outbox_.append('\0');
    flush();
}

void PipeTransport::flush() {
    while (isOpen() && !outbox_.isEmpty()) {
        const ssize_t written = writeSome(writeFd_, outbox_.constData(), size_t(outbox_.size()));
        if (written > 0) {
            // A partial write keeps the rest at the front: 100 queued bytes with 60 written leaves
            // 40 for the next pass.
            outbox_.remove(0, written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The notifier calls flush() again once the peer drains the pipe.
            writeNotifier_->setEnabled(true);
            return;
        } else {
            qCInfo(protocolLog) << "pipe write failed:"
                                << (written < 0 ? strerror(errno) : "nothing written");
            close();
            return;
        }
    }
    // Everything is written, or the transport closed: stop watching writability.
    if (writeNotifier_) writeNotifier_->setEnabled(false);
}

void PipeTransport::readAvailable() {
    // close() empties chunk_, so the buffer is resized before each read.
    if (chunk_.size() != kReadBytes) chunk_.resize(kReadBytes);
    ssize_t got = 0;
    do {
        got = ::read(readFd_, chunk_.data(), size_t(chunk_.size()));
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        consume(chunk_.constData(), qsizetype(got));
        return;  // the notifier fires again while more is waiting
    }
    // A wake-up with nothing to read is not the end of the stream.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got == 0) {
        qCInfo(protocolLog) << "pipe closed by the browser"
                            << (inbox_.isEmpty() && !discarding_
                                    ? ""
                                    : "(a message cut off at the end is dropped)");
    } else {
        qCInfo(protocolLog) << "pipe read failed:" << strerror(errno);
    }
    close();  // end of stream or a hard error: the browser is gone
}

bool PipeTransport::consume(const char* data, qsizetype size) {
    const std::shared_ptr<bool> alive = alive_;
    while (size > 0) {
        const auto* nul = static_cast<const char*>(std::memchr(data, '\0', size_t(size)));
        const qsizetype length = nul ? qsizetype(nul - data) : size;
        if (discarding_) {
            discarded_ += length;
            // No NUL yet: the oversized message goes on into the next read.
            if (!nul) return true;
            qCDebug(protocolLog) << "skipped the rest of an oversized message," << discarded_
                                 << "bytes in all";
            discarding_ = false;
            discarded_ = 0;
        } else if (inbox_.size() + length > maxMessageBytes_) {
            // Too long to keep: tell who waits for it at once, forget what
            // we have and skip to its end.
            QByteArray head = inbox_.left(kDroppedHeadBytes);
            // The head holds at most kDroppedHeadBytes in all, buffered bytes first: with 40 bytes
            // in inbox_, 24 come from this chunk.
            head.append(data, qMin(length, kDroppedHeadBytes - head.size()));
            discarded_ = inbox_.size() + length;
            inbox_ = QByteArray();
            // If the NUL is in this chunk the message ends here, so there is nothing left to skip.
            discarding_ = nul == nullptr;
            qCInfo(protocolLog) << "dropped a message longer than" << maxMessageBytes_
                                << "bytes:" << head.left(32);
            reportDropped(head);
            if (!*alive || !isOpen()) return false;
        } else if (!nul) {
            inbox_.append(data, length);
            return true;
        } else {
            QByteArray message;
            if (inbox_.isEmpty()) {
                // A message wholly inside this chunk is copied straight out, without inbox_.
                message = QByteArray(data, length);
            } else {
                inbox_.append(data, length);
                // Swapping hands over the buffered message and leaves inbox_ empty for the next
                // one.
                message.swap(inbox_);
            }
            deliver(message);
            if (!*alive || !isOpen()) return false;
        }
        // Step past the NUL to the next message.
        data += length + 1;
        size -= length + 1;
    }
    return true;
}

void PipeTransport::close() {
    if (!isOpen()) return;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    // The notifiers may be the sender of the signal we are in: delete later.
    readNotifier_.release()->deleteLater();
    writeNotifier_.release()->deleteLater();
    outbox_.clear();
    inbox_ = QByteArray();
    chunk_ = QByteArray();
    discarding_ = false;
    notifyClosed();
}

}  // namespace cdp
