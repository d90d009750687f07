#pragma once

class QLayout;

namespace velmora::ui {

// Takes the layout's items from the front, deleting each with its widget, until only the last
// `keep` remain (a trailing stretch, for instance).
void deleteLayoutItems(QLayout* layout, int keep = 0);

} // namespace velmora::ui
