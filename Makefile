# Everything a fresh Debian 12 machine needs goes through these targets.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: deps deps-packaging deps-bench ui build run install uninstall deb test test-unit test-ui test-e2e \
	test-install test-windows bench clean format format-check lint asan test-asan stress

deps:
	@bash scripts/install-deps.sh

deps-packaging:
	@bash scripts/install-deps.sh --packaging

deps-bench:
	@bash scripts/install-deps.sh --bench

ui: deps
	cd ui && npm run build

build: ui
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	./$(BUILD_DIR)/kiv

# AddressSanitizer and UBSan over all of our code (GTK and the web engine stay as they are),
# in a build folder of its own; test-asan runs the unit and end-to-end tests against it.
ASAN_DIR ?= build-asan
asan: ui
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_SANITIZE=ON -DKIV_BENCH=OFF
	cmake --build $(ASAN_DIR) -j$(JOBS)

test-asan: asan
	set -a && . ./$(ASAN_DIR)/sanitize.env && set +a && \
	$(MAKE) --no-print-directory test-unit test-e2e BUILD_DIR=$(ASAN_DIR)

# The stress run: twenty minutes of the sanitized program under load (STRESS_MINUTES to
# change it); not part of make test.
STRESS_MINUTES ?= 20
stress: asan
	bash tests/stress/run.sh $(ASAN_DIR) $(STRESS_MINUTES)

# Installs what make build built; it builds nothing itself, so `sudo make install` leaves
# no files of root's in the tree. DESTDIR stages the install under another root.
install:
	@test -x $(BUILD_DIR)/kiv || { echo "make install: nothing built yet; run make build first" >&2; exit 1; }
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

uninstall:
	cmake -DMANIFEST=$(BUILD_DIR)/install_manifest.txt -P packaging/uninstall.cmake

deb: build deps-packaging
	cpack --config $(BUILD_DIR)/CPackConfig.cmake

test: build
	$(MAKE) --no-print-directory format-check test-unit test-ui test-e2e test-install test-windows

test-unit:
	bash tests/with-session.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

test-ui:
	cd ui && npm run lint && npm run typecheck && npm test

test-e2e:
	bash tests/e2e/run.sh $(BUILD_DIR)

test-install: deps-packaging
	bash tests/install/run.sh $(BUILD_DIR)

test-windows: deps
	bash tests/windows/run.sh

bench: build deps-bench
	bash bench/run.sh $(BUILD_DIR)

CXX_SOURCES = find src tests bench manifest packaging -name '*.cpp' -o -name '*.hpp'

format:
	$(CXX_SOURCES) | xargs clang-format -i

# Fails on the first file whose layout clang-format would change, naming the lines.
format-check:
	$(CXX_SOURCES) | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD_DIR) dist

# The checks that need no build: C++ layout, then the interface's ESLint and TypeScript.
lint: format-check
	cd ui && npm run lint && npm run typecheck
