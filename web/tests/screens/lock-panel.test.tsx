// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { memoryApi } from "../../src/bridge/memory-api";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { LockPanel } from "../../src/screens/lock/LockPanel";

afterEach(cleanup);

describe("lock panel", () => {
  it("flips the lock keeping the other keys, and offers the idle choice while on", async () => {
    const api = { ...memoryApi(emptyWorkspace()), lockAvailable: async () => true };
    const setSetting = vi.fn(async () => undefined);
    const { rerender } = render(<LockPanel api={api} settings={{ security: { idleMinutes: 15 } }} setSetting={setSetting} />);
    expect(screen.queryByText("Lock after")).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "Lock this workspace" }));
    expect(setSetting).toHaveBeenLastCalledWith("security", { lock: true, idleMinutes: 15 });
    rerender(<LockPanel api={api} settings={{ security: { lock: true, idleMinutes: 15 } }} setSetting={setSetting} />);
    const choice = screen.getByRole("combobox", { name: "Lock after" });
    expect([...choice.querySelectorAll("option")].map((o) => o.textContent)).toEqual([
      "5 minutes idle",
      "15 minutes idle",
      "30 minutes idle",
      "60 minutes idle",
      "only when reopened",
    ]);
    fireEvent.change(choice, { target: { value: "0" } });
    expect(setSetting).toHaveBeenLastCalledWith("security", { lock: true, idleMinutes: 0 });
  });

  it("says when this machine cannot check the owner", async () => {
    const api = { ...memoryApi(emptyWorkspace()), lockAvailable: async () => Promise.reject(new Error("no")) };
    render(<LockPanel api={api} settings={{}} setSetting={async () => undefined} />);
    expect(await screen.findByText(/This computer cannot check the owner, so the lock stays off\./)).toBeTruthy();
  });
});
