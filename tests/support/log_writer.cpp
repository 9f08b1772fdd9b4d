/*
 * Starts the process log from reset settings, then writes reports 0 to count - 1 in order.
 */
#include "log_writer.h"

#include "daver32.h"
#include "log.h"

std::string numbered_report(const std::string& name, int i) {
    return name + " " + std::to_string(i) + " .........1.........2.........3";
}

void write_numbered_reports(const std::string& path, const std::string& name, int count) {
    qo_log_reset_settings();
    qo_log_set_size(k_shared_log_size);
    qo_log_set_lognum(k_shared_log_backups);
    qo_log_set_path(path.c_str());
    for (int i = 0; i < count; ++i) {
        // Passed through "%s" so that a percent sign in the name stays plain text.
        qo_log_error("%s", numbered_report(name, i).c_str());
    }
}
