#pragma once
// Awaiting one signal of an object that may go away before it emits (a dialog closed with its
// screen, a service destroyed with its scope):
//
//   const std::optional<int> esito = co_await AttesaSegnale<int>(dialog, &QDialog::finished);
//   const bool emesso = co_await AttesaSegnale<>(config, &NetworkConfig::initialised);
//
// The coroutine resumes from the event loop once the signal is emitted (with its first argument,
// or true), as QCoro's signal awaiter does; when the sender is destroyed first, it resumes from the
// event loop as well, with none (false). QCoro's own awaiter never resumes in that case, and drops
// a resumption still queued when the sender goes: the frame would stay suspended for ever.
//
// Resuming inside the destruction would be unsafe: while a widget destroys its children, a QPointer
// to it is not yet null, so the resumed flow would find its screen alive. From the event loop the
// flow's guards see what went.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

template <typename Valore = void>
class AttesaSegnale {
public:
    using Risultato = std::conditional_t<std::is_void_v<Valore>, bool, std::optional<Valore>>;

    template <typename Sender, typename Signal>
    AttesaSegnale(Sender* sender, Signal signal)
        : m_stato(std::make_shared<Stato>())
    {
        if (!sender) {
            m_stato->concluso = true;
            return;
        }
        std::weak_ptr<Stato> stato = m_stato;
        m_stato->segnale = QObject::connect(sender, signal, [stato](auto&&... args) {
            if (const auto s = stato.lock())
                s->concludi(true, std::forward<decltype(args)>(args)...);
        });
        m_stato->fine = QObject::connect(sender, &QObject::destroyed, [stato] {
            if (const auto s = stato.lock())
                s->concludi(false);
        });
    }
    // The compiler may move the awaiter into the coroutine frame before it suspends.
    AttesaSegnale(AttesaSegnale&& other) noexcept
        : m_stato(std::move(other.m_stato))
    {
    }
    AttesaSegnale(const AttesaSegnale&) = delete;
    AttesaSegnale& operator=(const AttesaSegnale&) = delete;
    AttesaSegnale& operator=(AttesaSegnale&&) = delete;
    ~AttesaSegnale()
    {
        if (!m_stato)
            return;
        // A frame destroyed while it waits must never be resumed.
        m_stato->waiting = {};
        m_stato->scollega();
    }

    bool await_ready() const noexcept { return m_stato->concluso; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { m_stato->waiting = waiting; }
    Risultato await_resume() const
    {
        if constexpr (std::is_void_v<Valore>)
            return m_stato->emesso;
        else
            return m_stato->valore;
    }

private:
    struct Stato : std::enable_shared_from_this<Stato> {
        QMetaObject::Connection segnale;
        QMetaObject::Connection fine;
        std::coroutine_handle<> waiting;
        bool concluso = false;
        bool emesso = false;
        std::conditional_t<std::is_void_v<Valore>, bool, std::optional<Valore>> valore{};

        void scollega()
        {
            QObject::disconnect(segnale);
            QObject::disconnect(fine);
        }
        template <typename... Args>
        void concludi(bool daSegnale, Args&&... args)
        {
            if (concluso)
                return;
            concluso = true;
            emesso = daSegnale;
            if constexpr (!std::is_void_v<Valore> && sizeof...(Args) > 0)
                valore.emplace(std::get<0>(std::forward_as_tuple(std::forward<Args>(args)...)));
            scollega();
            if (!waiting)
                return;
            // The state lives until the resumption has run, even if the sender is gone by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self = this->shared_from_this()] {
                    if (const std::coroutine_handle<> h = std::exchange(self->waiting, {}))
                        h.resume();
                },
                Qt::QueuedConnection);
        }
    };
    std::shared_ptr<Stato> m_stato;
};
