#pragma once

#include <QString>

// The suite's sibling libraries ("Kampel.dll", "Torb.dll", ...), bound late:
// loaded at the moment of use and freed afterwards.
namespace melvorn::sibling {

// The Linux file of a Windows library name: "Kampel.dll" -> "libKampel.so".
QString fileName(const QString &windowsName);

// One sibling library, loaded for one use: from the host folder first, then
// wherever the loader looks (LD_LIBRARY_PATH, its cache, the system
// folders). Unloaded when it dies, unless asked to stay.
class Library
{
public:
    explicit Library(const QString &windowsName);
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    bool isLoaded() const { return m_handle != nullptr; }
    // The loader's reasons when nothing could be loaded, for the log.
    const QString &error() const { return m_error; }
    // The exported function, or nullptr.
    void *symbol(const char *name) const;
    // The library stays loaded for the rest of the process: its end leaves
    // it in place (a later Library of the same name finds it loaded).
    void keepLoaded() { m_keep = true; }

private:
    void *m_handle = nullptr;
    bool m_keep = false;
    QString m_error;
};

} // namespace melvorn::sibling
