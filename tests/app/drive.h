// Scripted driving of a robot, shared by the course and window tests.
//
// A script is a list of presses separated by blanks: a letter followed by a
// count ("R12": twelve presses, each of which must move the robot) or by "*"
// ("D*": press until the robot stays, at least one move). Checkpoints must be
// passed in order, each within `tolerance` pixels along both axes.
#ifndef ORVIK_TESTS_APP_DRIVE_H
#define ORVIK_TESTS_APP_DRIVE_H

#include <functional>
#include <sstream>
#include <string>
#include <vector>

struct drive_point {
    int x;
    int y;
};

struct drive_result {
    bool ok = true;
    std::string failure;            // why the script could not be driven
    std::vector<drive_point> path;  // every position after a move
    size_t checkpoints_passed = 0;
    int presses = 0;
};

// `press` sends one key and answers whether the robot moved; `position` reads
// where it stands.
inline drive_result drive_script(const std::string& script, const std::vector<drive_point>& checkpoints,
                                 int tolerance, const std::function<bool(char)>& press,
                                 const std::function<drive_point()>& position) {
    const int kPressLimit = 20000;
    drive_result result;
    std::istringstream tokens(script);
    std::string token;
    auto record = [&]() {
        drive_point p = position();
        result.path.push_back(p);
        if (result.checkpoints_passed < checkpoints.size()) {
            const drive_point& c = checkpoints[result.checkpoints_passed];
            if (p.x - c.x <= tolerance && c.x - p.x <= tolerance && p.y - c.y <= tolerance &&
                c.y - p.y <= tolerance) {
                ++result.checkpoints_passed;
            }
        }
    };
    while (result.ok && tokens >> token) {
        char letter = token[0];
        if (token.size() < 2) {
            result.ok = false;
            result.failure = "bad token " + token;
            break;
        }
        if (token[1] == '*') {
            int moves = 0;
            while (moves < kPressLimit) {
                ++result.presses;
                if (!press(letter)) {
                    break;
                }
                ++moves;
                record();
            }
            if (moves == 0 || moves == kPressLimit) {
                drive_point p = position();
                result.ok = false;
                std::ostringstream why;
                why << token << ": " << (moves == 0 ? "no move" : "never stopped") << " at (" << p.x << ","
                    << p.y << ")";
                result.failure = why.str();
            }
        } else {
            int count = std::stoi(token.substr(1));
            for (int i = 0; i < count; ++i) {
                ++result.presses;
                if (!press(letter)) {
                    drive_point p = position();
                    result.ok = false;
                    std::ostringstream why;
                    why << token << ": stuck after " << i << " at (" << p.x << "," << p.y << ")";
                    result.failure = why.str();
                    break;
                }
                record();
            }
        }
    }
    return result;
}

#endif
