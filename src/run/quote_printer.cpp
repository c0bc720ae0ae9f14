// quote_printer.cpp: the run that prints one quote chosen at random.
#include "run/quote_printer.h"

#include "change_guards.h"
#include "host.h"
#include "run/random_choice.h"
#include "run/separator_passes.h"
#include "text/line_reader.h"
#include "text/text_stream.h"

#include <cstddef>

namespace {

struct quote_printer_state {
    const char* file_name; // the name of the quotes file as it is opened
    bool file_name_given;  // it came from the command line: messages show it upper-cased
    quote_number quote_count;
    quote_number chosen_quote;
    char output_buffer[host_write_size]; // what is gathered for the next write
    std::size_t output_length;           // how many bytes of it
    bool output_failed; // a write to standard output failed: nothing more is written
};
quote_printer_state quote_printer;

// How many times a file that changed under the run is counted again before the run gives up.
constexpr int most_recounts = 3;

void flush_output() {
    if (quote_printer.output_length > 0 && !quote_printer.output_failed) {
        quote_printer.output_failed =
            !host_write_output(quote_printer.output_buffer, quote_printer.output_length);
    }
    quote_printer.output_length = 0;
}

void write_byte(char byte) {
    if (quote_printer.output_length == host_write_size) {
        flush_output();
    }
    quote_printer.output_buffer[quote_printer.output_length++] = byte;
}

void write_text(const char* text) {
    for (; *text != '\0'; ++text) {
        write_byte(*text);
    }
}

// Only a to z change: the name's other bytes belong to no known code page.
char upper_cased(char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// The second byte of a character of two bytes is no letter, whatever it looks like.
void write_upper_cased(const char* text) {
    for (; *text != '\0'; ++text) {
        write_byte(upper_cased(*text));
        if (host_opens_double_byte_character(*text) && text[1] != '\0') {
            write_byte(*++text);
        }
    }
}

void write_newline() {
    write_text(host_line_end);
}

void write_line_buffer() {
    write_text(line_text());
    write_newline();
}

// Where names are upper case (DOS) the argument is upper-cased where it stands and opened
// so; elsewhere it is opened as it stands, and only messages show it upper-cased.
void take_file_name(int argument_count, char** arguments) {
    quote_printer.file_name_given = argument_count > 1;
    quote_printer.file_name =
        quote_printer.file_name_given ? arguments[1] : host_default_quotes_file();
    if (quote_printer.file_name_given && host_names_are_upper_case()) {
        for (char* byte = arguments[1]; *byte != '\0'; ++byte) {
            *byte = upper_cased(*byte);
        }
    }
}

void write_open_error() {
    write_text("VORSANDE: Couldn't open \"");
    if (quote_printer.file_name_given) {
        write_upper_cased(quote_printer.file_name);
    } else {
        write_text(quote_printer.file_name);
    }
    write_text("\" for input.");
    write_newline();
    write_newline();
}

void count_quotes() {
    quote_printer.quote_count = 1 + count_separator_lines();
}

// Chooses a quote of those counted, and goes just past the separator line before it, from
// the checkpoint nearest before it or from the start of the file.
pass_outcome choose_and_go_to_quote() {
    quote_printer.chosen_quote = choose_quote(quote_printer.quote_count);
    return go_past_separator_line(quote_printer.chosen_quote - 1);
}

// The first line is printed whatever it begins with, even a separator.
void print_chosen_quote() {
    read_line();
    write_newline();
    do {
        write_line_buffer();
    } while (!quote_printer.output_failed && read_line() && !is_separator_line());
}

// A file that ends, as the quote is printed or once it has been, before where the count saw
// its data end has shrunk since: what was printed need not be what the count read, and the
// run fails as a read that did not bring it.
bool reading_failed() {
    return !quote_read_whole();
}

void report_failures() {
    if (reading_failed()) {
        host_write_diagnostic("vorsande: error reading the quotes file");
    }
    if (quote_printer.output_failed) {
        host_write_diagnostic("vorsande: error writing standard output");
    }
}

int finish_run() {
    flush_output();
    look_at_file_after_printing();
    bool closed = close_quote_file();
    report_failures();
    if (!closed) {
        host_write_diagnostic("vorsande: error closing the quotes file");
    }
    bool succeeded = closed && !reading_failed() && !quote_printer.output_failed;
    return succeeded ? exit_printed : exit_failed;
}

// The message goes to standard output, where the quote would have gone.
int refuse_quote_file() {
    write_open_error();
    flush_output();
    report_failures();
    return exit_cannot_open;
}

// A run that prints no quote writes nothing to standard output, and its message to the error
// stream.
int end_without_quote(const char* message, int status) {
    host_write_diagnostic(message);
    if (!close_quote_file()) {
        host_write_diagnostic("vorsande: error closing the quotes file");
    }
    return status;
}

// A file that has changed each time it was counted has no quote to print.
int refuse_changing_file() {
    return end_without_quote("vorsande: the quotes file keeps changing", exit_failed);
}

// Where the run does not count again (VORSANDE.COM), the one change that it sees is a file
// that ends before the chosen quote: the read did not bring what the count read.
int refuse_shrunk_file() {
    return end_without_quote("vorsande: error reading the quotes file", exit_failed);
}

// A run that wrote to its own quotes file (vorsande f >> f) could read what it wrote, and go
// on for as long as the disk holds: it is refused before it reads, and neither the quote nor
// a message goes to standard output, which is that file.
int refuse_own_output() {
    return end_without_quote("vorsande: standard output is the quotes file", exit_cannot_open);
}

} // namespace

void reset_quote_printer() {
    quote_printer = quote_printer_state{};
}

int run_quote_printer(int argument_count, char** arguments) {
    take_file_name(argument_count, arguments);
    if (!open_quote_file(quote_printer.file_name)) {
        return refuse_quote_file();
    }
    if (host_output_is_quote_file()) {
        return refuse_own_output();
    }
    // A file found changed is counted again, and the same draw chooses from the new count. A
    // read that failed on the way is no change: the run goes on, to end with its message.
    for (int recounts = 0;; ++recounts) {
        count_quotes();
        if (choose_and_go_to_quote() != pass_outcome::changed) {
            break;
        }
        if (!guards_against_changes) {
            return refuse_shrunk_file();
        }
        if (recounts == most_recounts) {
            return refuse_changing_file();
        }
        rewind_to_count_again();
    }
    print_chosen_quote();
    return finish_run();
}

quote_number last_chosen_quote() {
    return quote_printer.chosen_quote;
}
