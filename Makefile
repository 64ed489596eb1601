# The two commands of the README: `make run` and `make test`.
BUILD   ?= build
ASAN    ?= build-sanitize
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CARDS   ?= cards
PREFIX  ?= /usr/local
# The tests are configured only for the targets that run them, so that `make run`
# needs no test packages.
TESTING ?= OFF

# Debian packages the build and the tests need, and a file each one provides.
RUN_PACKAGES  := cmake:/usr/bin/cmake g++:/usr/bin/g++ pkg-config:/usr/bin/pkg-config \
                 libncurses-dev:/usr/include/term.h libcairo2-dev:/usr/include/cairo/cairo.h \
                 fonts-dejavu-core:/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
TEST_PACKAGES := $(RUN_PACKAGES) libgtest-dev:/usr/include/gtest/gtest.h \
                 libvterm-dev:/usr/include/vterm.h tmux:/usr/bin/tmux poppler-utils:/usr/bin/pdfinfo
BENCH_PACKAGES := $(TEST_PACKAGES) libbenchmark-dev:/usr/include/benchmark/benchmark.h

.PHONY: run test test-sanitize bench build install uninstall deps-run deps-test deps-bench clean

run: deps-run build
	@mkdir -p $(CARDS)
	cd $(CARDS) && ../$(BUILD)/norvella

build:
	cmake -S . -B $(BUILD) -DBUILD_TESTING=$(TESTING) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: TESTING = ON
test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program and its manual page under $(PREFIX), staged below $(DESTDIR) when it is set.
install: deps-run build
	install -D -m 755 $(BUILD)/norvella $(DESTDIR)$(PREFIX)/bin/norvella
	install -D -m 644 doc/norvella.1 $(DESTDIR)$(PREFIX)/share/man/man1/norvella.1

uninstall:
	rm -f $(DESTDIR)$(PREFIX)/bin/norvella $(DESTDIR)$(PREFIX)/share/man/man1/norvella.1

# The same tests built with the address and undefined-behaviour sanitizers.
test-sanitize: deps-test
	cmake -S . -B $(ASAN) -DNORVELLA_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: deps-bench
	cmake -S . -B $(BUILD) -DNORVELLA_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD) --target run_bench

deps-run:
	@scripts/need-packages $(RUN_PACKAGES)
deps-test:
	@scripts/need-packages $(TEST_PACKAGES)
deps-bench:
	@scripts/need-packages $(BENCH_PACKAGES)

clean:
	rm -rf $(BUILD) $(ASAN)
