// A review card: it changes nothing and only names what it is about. Approved, it starts the
// runs it names (its effect says which), and is never carried out whatever its payload holds.
export default {
  kind: "review",
  fields: ["commitmentId", "eventId"],
  needs: [],
  createProposal: true,
  carriedOutBy: "nothing",
};
