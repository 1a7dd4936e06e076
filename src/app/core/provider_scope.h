#pragma once
// The state container: owns every state holder and every single-instance service of the process.
// Screens reach it through their constructor or `ProviderScope::of(widget)`. Tests build a fresh
// scope on temporary folders.

#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QWidget;
class Platform;

class ProviderScope : public QObject {
    Q_OBJECT
public:
    // `platform` and `clock` default to the real ones of this machine.
    explicit ProviderScope(std::shared_ptr<Platform> platform = {}, std::shared_ptr<Clock> clock = {},
                           QObject* parent = nullptr);
    ~ProviderScope() override;

    ProviderScope(const ProviderScope&) = delete;
    ProviderScope& operator=(const ProviderScope&) = delete;

    // The single instance of T in this scope, created on first use as `new T(ProviderScope&)`.
    // Instances are destroyed in the reverse order of their creation. An abstract T is an interface
    // that a lower layer declares and a holder of a higher layer serves (see `Serve`): the answer is
    // that holder's single instance, created on first use like any other.
    template <typename T>
    T& get()
    {
        // The last answer for T, remembered per thread with the scope's serial number: a lookup
        // by type hashes and compares the type's name, and the hot paths (a rally, a queue drain)
        // ask for the same few instances many times. A replacement (`provide`) or another scope
        // has another serial number, so a remembered answer never outlives what it points to
        // longer than the table itself would.
        struct Ricordo {
            quint64 serie = 0;
            T* object = nullptr;
        };
        thread_local Ricordo ricordo;
        if (ricordo.serie == m_serie)
            return *ricordo.object;
        T* object = nullptr;
        if constexpr (std::is_abstract_v<T>) {
            object = static_cast<T*>(served(typeid(T)));
        } else {
            const std::type_index key(typeid(T));
            auto it = m_index.find(key);
            if (it != m_index.end()) {
                object = static_cast<T*>(m_entries[it->second].object);
            } else {
                object = new T(*this);
                m_entries.push_back({object, [](void* p) { delete static_cast<T*>(p); }});
                m_index.emplace(key, m_entries.size() - 1);
            }
        }
        ricordo = {m_serie, object};
        return *object;
    }

    // Whether T was already created (reading does not create it).
    template <typename T>
    bool has() const
    {
        return m_index.count(std::type_index(typeid(T))) != 0;
    }

    // Replaces (or provides before first use) the instance of T; the scope takes ownership.
    // Used by tests and by the start-up to inject fakes.
    template <typename T>
    void provide(T* object)
    {
        m_serie = nuovaSerie(); // what was remembered of this scope is asked again
        const std::type_index key(typeid(T));
        auto it = m_index.find(key);
        Entry e{object, [](void* p) { delete static_cast<T*>(p); }};
        if (it != m_index.end()) {
            m_entries[it->second].deleter(m_entries[it->second].object);
            m_entries[it->second] = e;
        } else {
            m_entries.push_back(e);
            m_index.emplace(key, m_entries.size() - 1);
        }
    }

    // Declares that the holder T serves the interface I, for every scope of the process. The
    // layer of T writes it once, at namespace scope in T's source file:
    //     const ProviderScope::Serve<SessionSource, AuthNotifier> serveSession;
    // so that a lower layer reaches T through I without naming it.
    template <typename I, typename T>
    struct Serve {
        static_assert(std::is_abstract_v<I> && std::is_base_of_v<I, T>);
        Serve()
        {
            serve(typeid(I), [](ProviderScope& scope) -> void* { return static_cast<I*>(&scope.get<T>()); });
        }
    };

    Platform& platform() const { return *m_platform; }
    Clock& clock() const { return *m_clock; }
    std::shared_ptr<Clock> clockPtr() const { return m_clock; }

    // Platform-bound holders register their reset here; `resetPlatformBound` runs them all (in
    // registration order) when the user switches platform.
    void onPlatformReset(QObject* owner, std::function<void()> reset);
    void resetPlatformBound();

    // The scope a widget belongs to: the one set on its window (see `attach`).
    static ProviderScope* of(const QWidget* widget);
    static void attach(QWidget* window, ProviderScope* scope);

private:
    using Server = void* (*)(ProviderScope&);
    static void serve(std::type_index interface, Server server);
    // The holder registered for the interface, as a pointer to the interface; a missing
    // registration is a fault of the program and stops it.
    void* served(std::type_index interface);

    // A number never given before in this process (never 0).
    static quint64 nuovaSerie();

    struct Entry {
        void* object;
        void (*deleter)(void*);
    };
    struct Reset {
        QPointer<QObject> owner;
        std::function<void()> fn;
    };
    std::shared_ptr<Platform> m_platform;
    std::shared_ptr<Clock> m_clock;
    std::vector<Entry> m_entries;
    std::unordered_map<std::type_index, size_t> m_index;
    quint64 m_serie = nuovaSerie();
    std::vector<Reset> m_resets;
};
