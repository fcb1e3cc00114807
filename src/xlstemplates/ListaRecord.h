#pragma once

#include <vector>

namespace melvorn::xlstemplates {

// A list that owns its records: clearing or destroying it frees them.
template <class Record>
class TListaRecord
{
public:
    void Clear() { m_items.clear(); }
    Record &Add(const Record &R)
    {
        m_items.push_back(R);
        return m_items.back();
    }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // By index; throws std::out_of_range past the end.
    const Record &operator[](int Indice) const { return m_items.at(size_t(Indice)); }
    Record &operator[](int Indice) { return m_items.at(size_t(Indice)); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<Record> m_items;
};

} // namespace melvorn::xlstemplates
