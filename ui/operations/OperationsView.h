#pragma once

class QString;
struct AddInput;

// What the operations show in the window. Every call comes on the window thread, where the
// table, the grid and the input row live.
class OperationsView {
public:
    // Status bar panels: 0 the price refresh, 1 the service operations, 2 the last refresh.
    virtual void setStatusPanel(int panel, const QString& text) = 0;
    // Takes away a text that says work is under way, once that work has failed.
    virtual void clearProgressText() = 0;
    virtual void enableControls() = 0;
    // A refresh's list is about to become the table, and has become it.
    virtual void tableAboutToBeRebuilt() = 0;
    virtual void tableRebuilt() = 0;
    // An add that did not go through leaves its values where "Add" can send them again; one
    // that did clears what the user typed.
    virtual void writeInputRow(const AddInput& input) = 0;
    virtual void resetInputRow() = 0;
    virtual void highBidChanged(int row) = 0;
    virtual void repaintGrid() = 0;
    // One pass of the time-left clock.
    virtual void clockPass() = 0;

protected:
    ~OperationsView() = default;
};
