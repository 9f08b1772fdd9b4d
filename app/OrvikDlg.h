// The simulator window: shows the course, places the robot with a click and
// drives it with the arrow keys.
#ifndef ORVIK_ORVIKDLG_H
#define ORVIK_ORVIKDLG_H

#include <afxwin.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "corvane.h"
#include "resource.h"

class OrvikDlg : public CDialog {
public:
    OrvikDlg(CWnd* pParent = NULL);

    enum { IDD = IDD_ORVIK_DIALOG };

    // Road colour of every course: pure red, as an image pixel (0x00RRGGBB).
    static const int ROAD_COLOR = 0xFF0000;
    // Largest course width and height.
    static const int MAX_COURSE_SIZE = 1024;

    qo_memory_dc m_map_dc;   // the clean course
    qo_memory_dc m_view_dc;  // the course with the robot; all painting copies from it
    int m_radius;
    Corvane m_robot;
    CPen m_pen;
    CBrush m_brush;
    int m_offset_x;  // client position of the course's top-left pixel
    int m_offset_y;
    HICON m_hIcon;

    // The drive since the robot was placed: where, on which course, and every
    // arrow key since. A course load ends it.
    // Trail colour on the view (0x00BBGGRR): yellow, never the road's red.
    static const COLORREF TRAIL_COLOR = 0x0000FFFF;
    bool m_show_trail;
    bool m_robot_shown;  // the disc is on the view
    bool m_drive_placed;
    int m_drive_x;
    int m_drive_y;
    int m_drive_inside_size;
    std::string m_course_path;  // as the configuration names it
    std::string m_drive_course;
    std::string m_drive_keys;  // one letter per key
    // Pixels the robot has stood on since it was placed, rows top-down.
    std::vector<unsigned char> m_visited;
    int m_visited_width;
    int m_visited_height;

    // The saved form of the drive, for orvik-run --replay.
    std::string DriveText() const;
    // Where the save dialog opens: the folder of the drive saved last, else
    // the course's; empty for the current folder.
    std::string SaveFolder() const;
    std::string m_last_drive_folder;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDestroy();
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLoadCourse();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    void DrawRobot(int x, int y);
    void ToggleTrail();
    void SaveDrive();
    void DrawTrail(int left, int top, int right, int bottom);
    void Visit(int x, int y);
    // The outer width at which both buttons show whole.
    int ButtonsWidth(const CRect& window);
    int ButtonsBottom();
};

#endif
