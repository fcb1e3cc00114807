#pragma once

// A recording list engine behind TL6_: every operation as a text, answers
// from a script (LlPrintFields), the start and the options dialog.
#include "output/L6_.h"

#include <QStringList>

#include <deque>

namespace melvorn::test {

class RegistroL6 final : public output::TL6Sostituto
{
public:
    RegistroL6() { m_precedente = output::TL6_::ImpostaSostituto(this); }
    ~RegistroL6() override { output::TL6_::ImpostaSostituto(m_precedente); }
    RegistroL6(const RegistroL6 &) = delete;
    RegistroL6 &operator=(const RegistroL6 &) = delete;

    int Operazione(const QString &Nome, const QStringList &Argomenti) override
    {
        chiamate << Nome + QLatin1Char('(') + Argomenti.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (Nome == QStringLiteral("LlPrintWithBoxStart"))
            return avvio;
        if (Nome == QStringLiteral("LlPrintOptionsDialog"))
            return opzioni;
        if (Nome == QStringLiteral("LlPrintFields") && !campi.empty()) {
            const int r = campi.front();
            campi.pop_front();
            return r;
        }
        return 0;
    }

    // "Name(argument, argument)", in order.
    QStringList chiamate;
    int avvio = 0;
    int opzioni = 0;
    std::deque<int> campi;

private:
    output::TL6Sostituto *m_precedente = nullptr;
};

} // namespace melvorn::test
