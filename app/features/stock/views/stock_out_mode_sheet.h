#pragma once

#include "app/core/widgets/date_time_picker.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;

namespace velmora {

enum class StockOutMode { manual, autoRestock };

struct StockOutModeResult {
    StockOutMode mode = StockOutMode::manual;
    std::optional<QDateTime> nextStockTime; // none for manual

    static StockOutModeResult manual() { return {}; }
};

// The sheet "Stock Out mode" from the bottom edge: stay out until marked in stock again, or come
// back by themselves at a time that starts at the default restock time (15:00 today while ahead,
// else tomorrow) and changes through the schedule row (a date, then a time).
class StockOutModeSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "stock_out_mode_sheet";
    static constexpr auto kTimePattern = "EEE, d MMM \u00B7 h:mm a";

    StockOutModeSheet(QDateTime nextStockTime, DayPicker dayPicker, TimeOfDayPicker timePicker,
                      QWidget* parent = nullptr);

    // Opens the sheet; the choice, or none when it was closed without one.
    [[nodiscard]] static QCoro::Task<std::optional<StockOutModeResult>>
    open(DayPicker dayPicker = pickDay, TimeOfDayPicker timePicker = pickTime);

    QDateTime nextStockTime() const { return m_nextStockTime; }
    // "EEE, d MMM · h:mm a" with en_US names.
    static QString formatTime(const QDateTime& time);

signals:
    void chosen(velmora::StockOutMode mode);
    void dismissed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void pickDateTime();
    void placePanel();

    QDateTime m_nextStockTime;
    DayPicker m_dayPicker;
    TimeOfDayPicker m_timePicker;
    QFrame* m_panel = nullptr;
    QLabel* m_timeLabel = nullptr;
};

} // namespace velmora
