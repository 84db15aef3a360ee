#pragma once

#include "analysis.h"

#include <QWidget>

// The progress of one course: points, speed and accuracy of each completed run, oldest
// first, as three charts over one axis of runs with their dates. The runs that set a
// personal best are marked on the points.
class ProgressChart : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressChart(QWidget *parent = nullptr);

    // The course shown; the chart keeps a copy.
    void setProgress(const History::CourseProgress &progress);
    const History::CourseProgress &progress() const { return m_progress; }

    // Where the point of run index stands on the points chart.
    QPointF pointPosition(std::size_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF plotArea(int panel) const;
    void drawPanel(QPainter &painter, int panel) const;
    void drawDates(QPainter &painter) const;
    double xOf(std::size_t index, const QRectF &area) const;

    History::CourseProgress m_progress;
};
