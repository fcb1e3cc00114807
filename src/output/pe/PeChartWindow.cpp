/*
 * A dialog that shows a chart built from its own copy of the kind, data and texts, with buttons to
 * print it, save it as PDF, or close it. The on-screen chart is built once in the constructor. The
 * printable sheet is built separately by chartSheet only when Stampa or SalvaPdf first asks for
 * it, and is then reused, so both buttons work from one set of pages.
 */
#include "output/pe/PeChartWindow.h"

#include "platform/stampa/AnteprimaForm.h"
#include "platform/stampa/RecordedPages.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::pe {

struct ChartWindow::Dati
{
    ChartKind kind;
    ChartData data;
    ChartTexts texts;
    QChartView *view = nullptr;
    // Mutable so that the const sheet() can fill this cache on first use; it stays empty until
    // then.
    mutable std::shared_ptr<const stampa::RecordedPages> sheet;
};

ChartWindow::ChartWindow(ChartKind kind, ChartData data, ChartTexts texts, const QString &title, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Dati>(Dati{kind, std::move(data), std::move(texts)}))
{
    setObjectName(QStringLiteral("FinestraGrafico"));
    setWindowTitle(title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    // QChartView takes ownership of the chart that buildChart hands over, so the chart is freed
    // with the view, which is itself a child of the dialog.
    d->view = new QChartView(buildChart(d->kind, d->data, d->texts), this);
    d->view->setObjectName(QStringLiteral("Grafico"));
    d->view->setRenderHint(QPainter::Antialiasing);

    auto pulsante = [this](const char *nome, const QString &testo) {
        auto *b = new QPushButton(testo, this);
        b->setObjectName(QString::fromLatin1(nome));
        // Not auto-default, so pressing Enter in the dialog does not trigger one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *stampa = pulsante("ButtonStampa", QStringLiteral("Stampa"));
    QPushButton *pdf = pulsante("ButtonPdf", QStringLiteral("Salva PDF"));
    QPushButton *chiudi = pulsante("ButtonChiudi", QStringLiteral("Chiudi"));
    auto *barra = new QHBoxLayout;
    barra->addStretch();
    barra->addWidget(stampa);
    barra->addWidget(pdf);
    barra->addWidget(chiudi);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Stretch factor 1 gives the chart all the height that the button row does not use.
    layout->addWidget(d->view, 1);
    layout->addLayout(barra);

    connect(stampa, &QPushButton::clicked, this, &ChartWindow::Stampa);
    connect(pdf, &QPushButton::clicked, this, &ChartWindow::SalvaPdf);
    connect(chiudi, &QPushButton::clicked, this, &ChartWindow::close);
}

ChartWindow::~ChartWindow() = default;

QChart *ChartWindow::chart() const { return d->view->chart(); }

std::shared_ptr<const stampa::RecordedPages> ChartWindow::sheet() const
{
    if (!d->sheet)
        d->sheet = chartSheet(d->kind, d->data, d->texts);
    return d->sheet;
}

void ChartWindow::Stampa() { stampa::StampaConDialogo(*sheet(), windowTitle(), false, this); }

void ChartWindow::SalvaPdf() { stampa::SalvaPdfConDialogo(*sheet(), windowTitle(), this); }

} // namespace melvorn::pe
