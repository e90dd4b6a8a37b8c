// The workspace's collection names, read from the contract every side shares.
import contract from "../../../../contract/collections.json";
import type { CollectionName } from "./records";

/** The collections of `get_state`, in its order, as contract/collections.json lists them. */
export const COLLECTIONS = contract.collections as readonly CollectionName[];
